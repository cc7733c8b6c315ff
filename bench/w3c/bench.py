#!/usr/bin/env python3
"""Whole-process time of stylora-cli w3c on a long report.

    python3 bench/w3c/bench.py CLI [--lines 100000] [--messages 10000] [--runs 3]

A stand-in for the validation service on 127.0.0.1 answers every upload
with --messages errors spread over a sheet of --lines lines (last line
first, as the service does not sort them). The table gives the median of
--runs runs of wall and user time and the number of message lines printed.

Goal: 10,000 messages on a 100,000-line sheet in under a second: the
service's line numbers are placed on the sheet's lines in one pass.
"""

import argparse
import http.server
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

GOAL = 1.0  # seconds, wall


def serve(body):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            self.rfile.read(int(self.headers.get("Content-Length", 0)))
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("cli")
    ap.add_argument("--lines", type=int, default=100000)
    ap.add_argument("--messages", type=int, default=10000)
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    cli = str(Path(args.cli).resolve())
    if not os.access(cli, os.X_OK):
        sys.exit(f"bench-w3c: not an executable: {args.cli}")

    step = max(1, args.lines // args.messages)
    errors = [{"line": args.lines - i * step, "context": "a", "message": "Value Error : color reddish"}
              for i in range(args.messages)]
    body = json.dumps({"cssvalidation": {"validity": False, "errors": errors, "warnings": []}}).encode()
    server = serve(body)
    url = f"http://127.0.0.1:{server.server_port}/css-validator/validator"
    env = {k: v for k, v in os.environ.items() if k.lower() not in ("http_proxy", "https_proxy")}

    with tempfile.TemporaryDirectory(prefix="stylora-bench-w3c-") as tmp:
        sheet = Path(tmp, "lines.css")
        sheet.write_text("  a { color: red }\n" * args.lines)
        walls, users, printed = [], [], 0
        for _ in range(args.runs):
            start = time.monotonic()
            proc = subprocess.Popen([cli, "w3c", "--service", url, str(sheet)], stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, env=env)
            out = proc.stdout.read()
            _, status, usage = os.wait4(proc.pid, 0)
            walls.append(time.monotonic() - start)
            users.append(usage.ru_utime)
            printed = out.count(b"\n")
            if os.waitstatus_to_exitcode(status) != 1:
                sys.exit(f"bench-w3c: exit {os.waitstatus_to_exitcode(status)}, expected 1 (errors found)")
    server.shutdown()

    wall = statistics.median(walls)
    print(f"| lines | messages | printed | wall s | user s |\n| ---: | ---: | ---: | ---: | ---: |\n"
          f"| {args.lines} | {args.messages} | {printed} | {wall:.3f} | {statistics.median(users):.3f} |")
    if wall >= GOAL:
        print(f"goal missed: {wall:.2f} s (goal under {GOAL:g} s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
