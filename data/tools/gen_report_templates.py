#!/usr/bin/env python3
"""Writes the default report templates of data/reports: one per bill kind
and the generic "table" template that prints any grid.

Run from the repository root: python3 data/tools/gen_report_templates.py
"""
import json
import os

M = "fradsmaster."
D = "fradsdetail."
WIDTH = 186.0  # A4 portrait less 12 mm margins


def text(x, y, w, h, t, align="left", size=0, bold=False, frame=False, fmt=""):
    cell = {"type": "text", "x": x, "y": y, "w": w, "h": h, "text": t, "align": align}
    if fmt:
        cell["format"] = fmt
    if size:
        cell["fontSize"] = size
    if bold:
        cell["bold"] = True
    if frame:
        cell["frame"] = True
    return cell


def line(x, y, w):
    return {"type": "line", "x": x, "y": y, "w": w, "h": 0}


PRICED = [("数量", "Qty", 18, "0.00", True), ("单价", "Price", 20, "0.00", False), ("金额", "Amount", 24, "0.00", True)]

# kind: title, head pairs (label, expression, format), line columns, hand-over name
KINDS = {
    "StockIn": ("物品入库单", [("仓库", "[{m}Deptid] [{m}DeptName]"), ("供应商", "[{m}ProvNo] [{m}ProvCName]"),
                               ("验收人", "[{m}EmpcName]"), ("原始单号", "[{m}OriginNo]"), ("发票号", "[{m}InvoiceNo]"),
                               ("摘要", "[{m}Remark]")], PRICED, "[{m}EmpcName]"),
    "StockOut": ("物品出库单", [("仓库", "[{m}Deptid] [{m}DeptName]"), ("领用部门", "[{m}AccDeptid] [{m}AccDeptName]"),
                                ("领物人", "[{m}EmpName]"), ("原始单号", "[{m}OriginNo]"), ("摘要", "[{m}Remark]")],
                 PRICED, "[{m}EmpName]"),
    "StockMove": ("物品调拨单", [("调出仓库", "[{m}OutDeptId] [{m}OutDeptName]"),
                                 ("调入仓库", "[{m}InDeptid] [{m}InDeptName]"), ("领物人", "[{m}EmpcName]"),
                                 ("原始单号", "[{m}OriginNo]"), ("摘要", "[{m}Remark]")], PRICED, "[{m}EmpcName]"),
    "StockQum": ("物品直拨单", [("仓库", "[{m}Deptid] [{m}DeptName]"), ("供应商", "[{m}ProvNo] [{m}ProvCName]"),
                                ("领用部门", "[{m}qDeptid] [{m}cName]"), ("经手人", "[{m}EmpcName]"),
                                ("原始单号", "[{m}OrgBillNo]"), ("摘要", "[{m}Remark]")], PRICED, "[{m}EmpcName]"),
    "StockCheck": ("物品盘点单", [("仓库", "[{m}DeptId] [{m}DeptName]"), ("盘点人", "[{m}EmpcName]"),
                                  ("摘要", "[{m}Remark]")],
                   [("账面数量", "AcQty", 17, "0.00", True), ("实盘数量", "FactQty", 17, "0.00", True),
                    ("单价", "AcPrice", 16, "0.00", False), ("盈亏数量", "LoQty", 16, "0.00", True),
                    ("盈亏金额", "loAmt", 18, "0.00", True)], "[{m}EmpcName]"),
    "StockReturn": ("退供应商单", [("仓库", "[{m}Deptid] [{m}Deptname]"), ("供应商", "[{m}ProvNo] [{m}provName]"),
                                   ("退货人", "[{m}EmpName]"), ("原单号", "[{m}originNo]"), ("摘要", "[{m}Remark]")],
                    PRICED, "[{m}EmpName]"),
    "StockBack": ("领用退回单", [("仓库", "[{m}Deptid] [{m}Deptname]"), ("退货部门", "[{m}backdeptid] [{m}backdeptname]"),
                                 ("验收人", "[{m}EmpName]"), ("摘要", "[{m}Remark]")], PRICED, "[{m}EmpName]"),
    "PurChase": ("物品采购单", [("仓库", "[{m}Deptid] [{m}DeptName]"), ("供应商", "[{m}ProvNo] [{m}ProvName]"),
                                ("申购部门", "[{m}reqDeptid] [{m}reqdeptname]"), ("采购员", "[{m}EmpcName]"),
                                ("到货日期", "[{m}pDate]"), ("摘要", "[{m}Remark]")], PRICED, "[{m}EmpcName]"),
}


def page_footer():
    return {"type": "pageFooter", "height": 7, "cells": [
        text(0, 1, 60, 5, "打印：[USERNAME] [DATE] [TIME]", size=8),
        text(60, 1, 66, 5, "第 [PAGE] 页 / 共 [PAGES] 页", align="center", size=9),
    ]}


def bill(kind, title, head, columns, handler):
    head = [(label, expr.format(m=M)) for label, expr in head]
    handler = handler.format(m=M)
    header_cells = [
        text(0, 0, WIDTH, 8, "[CMPNAME]", align="center", size=14, bold=True),
        text(0, 8, WIDTH, 9, title, align="center", size=16, bold=True),
        line(WIDTH / 2 - 22, 17, 44),
        text(0, 19, 62, 6, "单号：[%sBillNo]" % M, bold=True),
        text(62, 19, 62, 6, "日期：[%sFDate]" % M, fmt="yyyy-MM-dd"),
    ]
    # Head fields fill a grid of three columns; a supplier's long name takes two.
    col, y = 2, 19
    bottom = y
    for label, expr in head:
        span = 2 if "Prov" in expr or "prov" in expr else 1
        if col + span > 3:
            col, y = 0, y + 6
        fmt = "yyyy-MM-dd" if "Date]" in expr else ""
        header_cells.append(text(col * 62, y, 62 * span, 6, "%s：%s" % (label, expr), fmt=fmt))
        col += span
        bottom = y
    header_height = bottom + 8
    fixed = [("序号", "[LINE]", 10, "center", ""), ("物品编号", "[%sGoodsid]" % D, 30, "left", ""),
             ("物品名称", "[%sGoodsName]" % D, 0, "left", ""), ("规格", "[%sSpecs]" % D, 16, "left", ""),
             ("单位", "[%sUnit]" % D, 12, "center", "")]
    cols = fixed + [(c, "[%s%s]" % (D, f), w, "right", fmt) for c, f, w, fmt, _ in columns]
    used = sum(c[2] for c in cols)
    cols[2] = cols[2][:2] + (WIDTH - used,) + cols[2][3:]
    head_cells, line_cells, total_cells = [], [], []
    x = 0.0
    sums = {f for _, f, _, _, s in columns if s}
    for i, (caption, expr, w, align, fmt) in enumerate(cols):
        head_cells.append(text(x, 0, w, 7, caption, align="center", bold=True, frame=True))
        line_cells.append(text(x, 0, w, 6.5, expr, align=align, size=9, frame=True, fmt=fmt))
        field = expr[len(D) + 1:-1] if expr.startswith("[" + D) else ""
        total = "合计" if i == 2 else ("[SUM(%s%s)]" % (D, field) if field in sums else "")
        total_cells.append(text(x, 0, w, 7, total, align="right" if field else "center", bold=True, frame=True,
                                fmt=fmt if field else ""))
        x += w
    q = WIDTH / 4
    signatures = [text(q * i, 14, q, 6, s) for i, s in enumerate(
        ["制单：[%sCreateName]" % M, "审核：[%sTransName]" % M, "仓管：", "经手：" + handler])]
    total_cells += [text(0, 8, WIDTH, 6, "共 [COUNT(fradsdetail)] 行", size=9)] + signatures
    return {
        "format": "storeroom-report", "version": 1, "name": "默认" + title,
        "page": {"width": 210, "height": 297, "orientation": "portrait", "margins": [12, 10, 12, 10]},
        "font": {"family": "Noto Sans CJK SC", "size": 10},
        "bands": [
            {"type": "pageHeader", "height": header_height, "cells": header_cells},
            {"type": "columnHeader", "height": 7, "dataset": "fradsdetail", "cells": head_cells},
            {"type": "detail", "height": 6.5, "dataset": "fradsdetail", "cells": line_cells},
            {"type": "summary", "height": 22, "dataset": "fradsdetail", "cells": total_cells},
            page_footer(),
        ],
    }


def table():
    return {
        "format": "storeroom-report", "version": 1, "name": "默认表格",
        "page": {"width": 210, "height": 297, "orientation": "auto", "margins": [10, 10, 10, 10]},
        "font": {"family": "Noto Sans CJK SC", "size": 9},
        "bands": [
            {"type": "title", "height": 16, "cells": [
                text(0, 0, 190, 7, "[CMPNAME]", align="center", size=12, bold=True),
                text(0, 7, 190, 8, "[TITLE]", align="center", size=14, bold=True)]},
            {"type": "table", "height": 6.5, "cells": []},
            page_footer(),
        ],
    }


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reports")
    os.makedirs(out, exist_ok=True)
    docs = {kind: bill(kind, *spec) for kind, spec in KINDS.items()}
    docs["table"] = table()
    for name, doc in docs.items():
        with open(os.path.join(out, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(doc, f, ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
