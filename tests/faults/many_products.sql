-- A host database of some size for the fault tests: 2,000 products in fifteen families and
-- sub-families, every one priced in three fiscal regions, one in a hundred deleted.
INSERT INTO tax (code, description) VALUES
  (1, 'Reduzida'), (2, 'Intermédia'), (3, 'Normal');

INSERT INTO fiscalregion_tax (tax_code, fiscalregion_code, taxvalue) VALUES
  (1, 1, 6), (1, 2, 5), (1, 3, 4),
  (2, 1, 13), (2, 2, 12), (2, 3, 9),
  (3, 1, 23), (3, 2, 22), (3, 3, 16);

INSERT INTO family (code, subcode, name)
WITH RECURSIVE f(code) AS (SELECT 10 UNION ALL SELECT code + 10 FROM f WHERE code < 50),
               s(subcode) AS (SELECT 0 UNION ALL SELECT subcode + 1 FROM s WHERE subcode < 2)
SELECT f.code, s.subcode, 'Família ' || f.code || '.' || s.subcode FROM f CROSS JOIN s;

INSERT INTO product (code, user_code, name, family_code, subfamily_code, fo_family_code,
                     fo_subfamily_code, table_tax, direct_tax, purchase_tax, deleted)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
SELECT i, 'P' || i, 'Produto número ' || i, 10 + 10 * (i % 5), i % 3, 10 + 10 * (i % 5), i % 3,
       1 + i % 3, 1 + (i / 3) % 3, 1 + i % 2, CASE WHEN i % 100 = 0 THEN 1 ELSE 0 END
FROM n;

INSERT INTO productprice (product_code, fiscalregion_code, price_wo_tax)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000),
               r(code) AS (SELECT 1 UNION ALL SELECT code + 1 FROM r WHERE code < 3)
SELECT n.i, r.code, 1 + (n.i * 37 + r.code * 11) % 997 + r.code * 0.25 FROM n CROSS JOIN r;

INSERT INTO familyprice (family_code, family_subcode, fiscalregion_code, price_wo_tax)
SELECT family.code, family.subcode, r.code, family.code * 3 + family.subcode + r.code * 0.5
FROM family CROSS JOIN (SELECT 1 AS code UNION ALL SELECT 2 UNION ALL SELECT 3) r;
