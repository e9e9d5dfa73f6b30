#!/usr/bin/env python3
"""Runs one keyboard scenario: python3 run.py BUILD_DIR SCENARIO.py

The scenario module defines run(c) and may set ACCOUNT_SET (default the demo
set) and LOGIN = (user, password) (default admin with the demo password, None
to leave the login dialog to the scenario). Exit status 0 when it passes; on
failure the screen is saved under BUILD_DIR/keyboard-shots.
"""
import importlib.util
import os
import shutil
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Client, ScenarioFailed  # noqa: E402


def main():
    build_dir, scenario = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for tool in ("Xvfb", "openbox", "xdotool"):
        if not shutil.which(tool):
            print(f"{tool} is missing (scripts/install-deps installs it)")
            return 1
    name = os.path.splitext(os.path.basename(scenario))[0]
    spec = importlib.util.spec_from_file_location(name, scenario)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    c = Client(build_dir, name, os.path.join(build_dir, "keyboard-shots"))
    try:
        c.start_display()
        c.make_account_set()
        c.start_client(getattr(module, "CLIENT_ENV", None))
        login = getattr(module, "LOGIN", ("admin", ""))
        if login:
            c.login(*login)
        module.run(c)
        print(f"{name}: passed")
        return 0
    except (ScenarioFailed, AssertionError) as e:
        print(f"{name}: FAILED: {e}")
        print("screen saved as", c.shot("failed"))
        traceback.print_exc()
        return 1
    finally:
        try:
            with open(os.path.join(c.home, "client.log"), encoding="utf-8", errors="replace") as f:
                tail = f.read()[-3000:]
            if tail.strip():
                print("--- client output ---\n" + tail)
        except OSError:
            pass
        c.stop()


if __name__ == "__main__":
    sys.exit(main())
