UPDATE productprice SET price_wo_tax = (price_wo_tax * (1 + (:old_taxvalue/100)) ) / (1 + (:new_taxvalue/100))
WHERE fiscalregion_code = :fiscalregion AND product_code = :product_code
