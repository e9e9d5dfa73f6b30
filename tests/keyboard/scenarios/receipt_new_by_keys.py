"""A receipt opened by F2 takes its Alt keys at once: Alt+A starts a new bill
with the keyboard in its head; Alt+X on an untouched window closes only it."""


def run(c):
    c.key("F2")
    c.wait_sub("物品入库")
    c.key("alt+x")
    c.wait("the receipt closed, the program still up",
           lambda f: f.get("sub") != "物品入库" and not f.get("modal") and f.get("window", "").startswith("岚帆"))
    c.key("F2")
    c.wait_sub("物品入库")
    c.key("alt+a")
    c.wait("a head field of the new bill", lambda f: f.get("field") and not f.get("grid"))
