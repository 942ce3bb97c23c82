-- The host database's tables that the VAT conversion reads and writes.
CREATE TABLE tax (
  code INTEGER NOT NULL PRIMARY KEY,
  description VARCHAR(40)
);
CREATE TABLE fiscalregion_tax (
  tax_code INTEGER NOT NULL,
  fiscalregion_code INTEGER NOT NULL,
  taxvalue NUMERIC(15,2),
  PRIMARY KEY (tax_code, fiscalregion_code)
);
CREATE TABLE family (
  code INTEGER NOT NULL,
  subcode INTEGER NOT NULL,
  name VARCHAR(40),
  PRIMARY KEY (code, subcode)
);
CREATE TABLE product (
  code INTEGER NOT NULL PRIMARY KEY,
  user_code VARCHAR(20),
  name VARCHAR(60),
  family_code INTEGER,
  subfamily_code INTEGER,
  fo_family_code INTEGER,
  fo_subfamily_code INTEGER,
  table_tax INTEGER,
  direct_tax INTEGER,
  purchase_tax INTEGER,
  deleted INTEGER
);
CREATE TABLE productprice (
  product_code INTEGER NOT NULL,
  fiscalregion_code INTEGER NOT NULL,
  price_wo_tax NUMERIC(15,4),
  PRIMARY KEY (product_code, fiscalregion_code)
);
CREATE TABLE familyprice (
  family_code INTEGER NOT NULL,
  family_subcode INTEGER NOT NULL,
  fiscalregion_code INTEGER NOT NULL,
  price_wo_tax NUMERIC(15,4),
  PRIMARY KEY (family_code, family_subcode, fiscalregion_code)
);
