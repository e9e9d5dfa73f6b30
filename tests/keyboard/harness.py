"""Drives the real desktop client under Xvfb and openbox with xdotool.

A scenario gets a Client that has started a private X display with a window
manager, made a fresh demo account set and started the client on it. Keys go
in through xdotool as a clerk's would; where they landed is read from the
focus probe the client keeps (STOREROOM_FOCUS_PROBE), and what was stored is
read from the account set's SQLite file.
"""
import json
import os
import shutil
import sqlite3
import subprocess
import tempfile
import time


class ScenarioFailed(Exception):
    pass


class Client:
    def __init__(self, build_dir, name, screenshots):
        self.build_dir = build_dir
        self.name = name
        self.screenshots = screenshots
        self.procs = []
        self.home = tempfile.mkdtemp(prefix="storeroom-kbd-")
        self.probe = os.path.join(self.home, "focus.json")
        self.db = None
        self.display = None

    # ---- life cycle -------------------------------------------------------
    def start_display(self):
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                pass_fds=[w], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise ScenarioFailed("Xvfb did not start")
            number += chunk
        os.close(r)
        self.procs.append(xvfb)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env["QT_QPA_PLATFORM"] = "xcb"
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env["XDG_RUNTIME_DIR"] = runtime
        self.procs.append(subprocess.Popen(["openbox"], env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(0.5)

    def make_account_set(self, name="演示账套"):
        tool = os.path.join(self.build_dir, "app", "storeroom-account")
        out = subprocess.run([tool, "--home", self.home, "create", name, "--demo"],
                             env=self.env, capture_output=True, text=True)
        if out.returncode != 0:
            raise ScenarioFailed("creating the demo set failed: " + out.stderr)
        dbs = [os.path.join(dp, f) for dp, _, fs in os.walk(self.home) for f in fs if f.endswith(".db")]
        dbs.sort(key=len)
        self.db = dbs[0] if dbs else None

    def start_client(self, extra_env=None):
        env = dict(self.env, STOREROOM_FOCUS_PROBE=self.probe)
        env.update(extra_env or {})
        self.log = open(os.path.join(self.home, "client.log"), "w")
        self.client = subprocess.Popen([os.path.join(self.build_dir, "app", "storeroom"), "--home", self.home],
                                       env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.procs.append(self.client)

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(self.home, ignore_errors=True)

    # ---- keys -------------------------------------------------------------
    def xdo(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def key(self, *keys, pause=0.25):
        """Presses keys one after another: "Return", "alt+s", "F4", "Tab"."""
        for k in keys:
            self.xdo("key", "--clearmodifiers", k)
            time.sleep(pause)

    def type(self, text, pause=0.25):
        self.xdo("type", "--delay", "40", text)
        time.sleep(pause)

    def enter(self, times=1):
        self.key(*["Return"] * times)

    # ---- where the keyboard is -------------------------------------------
    def focus(self):
        try:
            with open(self.probe, encoding="utf-8") as f:
                return json.loads(f.read() or "{}")
        except (OSError, ValueError):
            return {}

    def wait(self, what, predicate, timeout=15):
        """Waits until predicate(focus) holds; fails with what and the last focus."""
        end = time.time() + timeout
        last = {}
        while time.time() < end:
            last = self.focus()
            if self.client.poll() is not None:
                raise ScenarioFailed(f"the client ended ({self.client.returncode}) while waiting for {what}")
            try:
                if predicate(last):
                    return last
            except (KeyError, TypeError):
                pass
            time.sleep(0.1)
        raise ScenarioFailed(f"waited for {what}; the keyboard is at {json.dumps(last, ensure_ascii=False)}")

    def wait_window(self, title, timeout=15):
        return self.wait(f"window '{title}'", lambda f: title in f.get("window", ""), timeout)

    def wait_sub(self, title, timeout=15):
        return self.wait(f"module window '{title}'", lambda f: title in f.get("sub", "") and not f.get("modal"), timeout)

    def wait_field(self, field, timeout=10):
        return self.wait(f"focus in field '{field}'", lambda f: f.get("field") == field, timeout)

    def wait_column(self, column, timeout=10):
        return self.wait(f"focus in column '{column}'", lambda f: f.get("column") == column, timeout)

    def login(self, user="admin", password=""):
        self.wait_window("用户登录", timeout=30)
        f = self.wait("the user field", lambda f: not f.get("password") and f.get("cls") == "QLineEdit")
        del f
        self.key("ctrl+a")
        self.type(user)
        self.key("Tab")
        self.wait("the password field", lambda f: f.get("password"))
        if password:
            self.type(password)
        self.enter()
        self.wait("the main window", lambda f: f.get("window", "").startswith("岚帆仓库管理系统") and not f.get("modal"), 30)

    # ---- checks -----------------------------------------------------------
    def sql(self, query, params=()):
        con = sqlite3.connect(f"file:{self.db}?mode=ro", uri=True, timeout=10)
        try:
            return con.execute(query, params).fetchall()
        finally:
            con.close()

    def check(self, condition, message):
        if not condition:
            raise ScenarioFailed(message)

    def shot(self, label):
        os.makedirs(self.screenshots, exist_ok=True)
        path = os.path.join(self.screenshots, f"{self.name}-{label}.png")
        subprocess.run(["import", "-window", "root", path], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path
