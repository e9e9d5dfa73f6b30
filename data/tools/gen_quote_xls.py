#!/usr/bin/env python3
"""Writes tests/quoteimport/data/price-list.xls: a supplier's weekly price
list in the old binary Excel format, as buyers receive it. The quote import
tests read it, and scripts/screenshot imports it into the demo account set
(its codes are demo goods).

Sheet 1 "说明" is a cover page; sheet 2 "蔬菜报价" holds the prices from
row 6 in the columns of a new import scheme: code, name, specs, unit, price,
remark, market price, price note. Rows exercise the cleaning rules: codes
stored as numbers, a six-character code, blank rows, letters and a negative
number as price, three decimals, dates and booleans in other columns.

Needs python3-xlwt. Run from the repository root:
    python3 data/tools/gen_quote_xls.py
"""
import datetime
import os

import xlwt

OUT = os.path.join("tests", "quoteimport", "data", "price-list.xls")

# (code, name, specs, unit, price, remark, market price, price note)
ROWS = [
    ("01010100010000", "大白菜", "", "斤", 1.12, "本周特价", 1.3, "1.20元/斤"),
    ("01010100020000", "小白菜", "", "斤", 1.756, "", 1.9, ""),
    (None, None, None, None, None, None, None, None),  # a blank row
    ("01010100030000", "上海青", "", "斤", 2.1, "", "", "随行就市"),
    ("01010100040000", "菠菜", "", "斤", "询价", "缺货", 2.6, ""),  # letters: price 0
    ("01010100050000", "生菜", "", "斤", -3.0, "", 3.1, ""),  # negative: price 0
    ("01010100060000", "油麦菜", "", "斤", "", "无报价", "", ""),  # no price: skipped
    (101001.0, "旧编码物品", "500g", "包", 6.5, "", 7, ""),  # six digits as a number: 0101001
    ("01010100070000", "菜心", "", "斤", 3.456, datetime.date(2026, 12, 14), 3.6, True),
]


def main():
    book = xlwt.Workbook(encoding="utf-8")
    cover = book.add_sheet("说明")
    cover.write(0, 0, "上海浦东蔬菜批发有限公司 报价单")
    cover.write(1, 0, "报价见第二张表")
    sheet = book.add_sheet("蔬菜报价")
    sheet.write_merge(0, 0, 0, 7, "上海浦东蔬菜批发有限公司 第50周报价")
    sheet.write(1, 0, "报价日期")
    sheet.write(1, 1, datetime.date(2026, 12, 14), xlwt.easyxf(num_format_str="yyyy-mm-dd"))
    for col, title in enumerate(["编码", "品名", "规格", "单位", "定价", "备注", "市场价", "供应商报价"]):
        sheet.write(4, col, title)
    dates = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    for offset, row in enumerate(ROWS):
        r = 5 + offset
        for col, value in enumerate(row):
            if value is None or value == "":
                continue
            if isinstance(value, datetime.date):
                sheet.write(r, col, value, dates)
            else:
                sheet.write(r, col, value)
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    book.save(OUT)


if __name__ == "__main__":
    main()
