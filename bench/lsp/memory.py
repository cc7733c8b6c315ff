#!/usr/bin/env python3
"""The language server's memory over many edits of one large sheet.

Opens the sheet, then makes EDITS incremental edits (typing a letter at a
line and taking it back, at lines spread over the sheet), each followed by
a code action request so that every edit is checked, and prints the
server's resident memory (VmRSS) and peak (VmHWM) as it goes. Flat is the
goal: the last figures should be those of the first hundred edits.

  bench/lsp/memory.py [--cli build/bin/stylora-cli] [--edits 1000] [SHEET]
"""
import argparse
import json
import os
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


GONE = object()  # put when the server's output ends


def read_messages(stream, answers):
    try:
        while True:
            header = b""
            while not header.endswith(b"\r\n\r\n"):
                c = stream.read(1)
                if not c:
                    return
                header += c
            n = int(header.split(b":")[1])
            message = json.loads(stream.read(n))
            if message.get("id") is not None:
                answers.put(message["id"])
            elif "error" in message:
                # An error about no request (a frame it could not read): not an answer.
                print("server error:", message["error"].get("message"), file=sys.stderr, flush=True)
    finally:
        answers.put(GONE)


def memory(pid):
    out = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                out[key] = int(value.split()[0]) // 1024
    return out


def main():
    import queue

    p = argparse.ArgumentParser()
    p.add_argument("--cli", default=os.path.join(ROOT, "build/bin/stylora-cli"))
    p.add_argument("--edits", type=int, default=1000)
    p.add_argument("--timeout", type=float, default=60, help="seconds to wait for one answer")
    p.add_argument("sheet", nargs="?", default=os.path.join(ROOT, "../shared/corpus/bootstrap-5.3.9.css"))
    a = p.parse_args()
    text = open(a.sheet, encoding="utf-8").read()
    lines = text.count("\n")
    server = subprocess.Popen([a.cli, "lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    answers = queue.Queue()
    threading.Thread(target=read_messages, args=(server.stdout, answers), daemon=True).start()
    uri = "file://" + os.path.abspath(a.sheet)

    def send(message):
        server.stdin.write(frame(message))
        server.stdin.flush()

    def get(wanted):
        """Waits for the answer to request `wanted`; a server gone quiet or away ends the run."""
        while True:
            try:
                got = answers.get(timeout=a.timeout)
            except queue.Empty:
                server.kill()
                sys.exit(f"no answer to request {wanted} within {a.timeout:g} s")
            if got is GONE:
                sys.exit(f"the server stopped before answering request {wanted} (exit code {server.wait()})")
            if got == wanted:
                return

    send({"jsonrpc": "2.0", "id": 0, "method": "initialize", "params": {"capabilities": {}}})
    get(0)
    send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
          "params": {"textDocument": {"uri": uri, "languageId": "css", "version": 1, "text": text}}})
    for i in range(1, a.edits + 1):
        line = (i * 7919) % lines
        if i % 2:
            change = {"range": {"start": {"line": line, "character": 0}, "end": {"line": line, "character": 0}},
                      "text": "x"}
        else:
            line = ((i - 1) * 7919) % lines
            change = {"range": {"start": {"line": line, "character": 0}, "end": {"line": line, "character": 1}},
                      "text": ""}
        send({"jsonrpc": "2.0", "method": "textDocument/didChange",
              "params": {"textDocument": {"uri": uri, "version": i + 1}, "contentChanges": [change]}})
        send({"jsonrpc": "2.0", "id": i, "method": "textDocument/codeAction",
              "params": {"textDocument": {"uri": uri},
                         "range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 0}},
                         "context": {"diagnostics": []}}})
        get(i)
        if i in (1, 10, 100) or i % 250 == 0:
            m = memory(server.pid)
            print(f"after {i:5d} edits: rss {m['VmRSS']} MiB, peak {m['VmHWM']} MiB", flush=True)
    send({"jsonrpc": "2.0", "id": -1, "method": "shutdown"})
    send({"jsonrpc": "2.0", "method": "exit"})
    server.wait(timeout=30)
    print("exit code", server.returncode)


if __name__ == "__main__":
    main()
