-- A small host database for the conversion's tests: three fiscal regions, a tax without a
-- value on the mainland, a tax code with no row in tax, a deleted product, a product without
-- prices, a product name longer than the working table keeps.
INSERT INTO tax (code, description) VALUES
  (1, 'Reduzida'), (2, 'Intermédia'), (3, 'Normal'), (4, 'Isenta'),
  (5, 'Especial Regiões Autónomas');

INSERT INTO fiscalregion_tax (tax_code, fiscalregion_code, taxvalue) VALUES
  (1, 1, 6), (1, 2, 5), (1, 3, 4),
  (2, 1, 13), (2, 2, 12), (2, 3, 9),
  (3, 1, 23), (3, 2, 22), (3, 3, 16),
  (4, 1, 0), (4, 2, 0), (4, 3, 0),
  (5, 2, 18), (5, 3, 18);

INSERT INTO family (code, subcode, name) VALUES
  (10, 0, 'Bebidas'), (10, 1, 'Águas e Sumos'), (10, 2, 'Licores e Vinhos'),
  (20, 0, 'Pastelaria'),
  (20, 1, 'Bolos Tradicionais de Todas as Regiões');

INSERT INTO product (code, user_code, name, family_code, subfamily_code, fo_family_code,
                     fo_subfamily_code, table_tax, direct_tax, purchase_tax, deleted) VALUES
  (1, 'A01', 'Água Mineral', 10, 1, 10, 1, 2, 1, 1, 0),
  (2, 'A02', 'Sumo de Laranja', 10, 1, 10, 1, 2, 2, 3, NULL),
  (3, 'A03', 'Pão de Ló de Ovar com Cobertura de Chocolate Amargo', 20, 1, 20, 1, 2, 1, 1, 0),
  (4, 'A04', 'Bolo Apagado', 20, 1, 20, 1, 2, 1, 1, 1),
  (5, 'A05', 'Licor Especial', 10, 2, 10, 2, 5, 5, 5, 0),
  (6, 'A06', 'Taxa Desconhecida', 20, 1, 20, 1, 9, 9, 9, 0),
  (7, 'A07', 'Sem Preço', 30, 0, 30, 0, 2, 2, 2, 0),
  (8, 'A08', 'Vinho do Porto', 10, 2, 10, 2, 3, 3, 3, 0);

INSERT INTO productprice (product_code, fiscalregion_code, price_wo_tax) VALUES
  (1, 1, 100), (1, 2, 100), (1, 3, 100),
  (2, 1, 100), (2, 2, 100), (2, 3, 100),
  (3, 1, 100), (3, 2, 100), (3, 3, 100),
  (4, 1, 100), (4, 2, 100), (4, 3, 100),
  (5, 1, 100), (5, 2, 100), (5, 3, 100),
  (6, 1, 100), (6, 2, 100), (6, 3, 100),
  (8, 1, 100), (8, 2, 100), (8, 3, 100);

INSERT INTO familyprice (family_code, family_subcode, fiscalregion_code, price_wo_tax) VALUES
  (10, 1, 1, 50), (10, 1, 2, 50), (10, 1, 3, 50),
  (10, 2, 1, 50), (10, 2, 2, 50), (10, 2, 3, 50),
  (20, 1, 1, 50), (20, 1, 2, 50), (20, 1, 3, 50);
