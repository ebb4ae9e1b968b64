#!/usr/bin/python3
"""A speech worker held by the test: while HOLD_FILE exists, every request
carrying audio waits before it reaches the real worker, as a model far slower
than real time keeps a meeting's chunks waiting. Each text it answers becomes
words of its own ("Words <pid> <n>."), so no two chunks repeat each other.
It ends with the program that started it, also while it holds.
Usage: held_speech_worker.py REAL_WORKER HOLD_FILE
"""
import json
import os
import struct
import subprocess
import sys
import threading
import time

real, hold = sys.argv[1], sys.argv[2]
program = os.getppid()
worker = subprocess.Popen([real], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
replies = sys.stdout.buffer


def read_exactly(stream, count):
    data = b""
    while len(data) < count:
        piece = stream.read(count - len(data))
        if not piece:
            return None
        data += piece
    return data


def relay_answers():
    answered = 0
    while True:
        prefix = read_exactly(worker.stdout, 8)
        if prefix is None:
            os._exit(0)
        total, header_bytes = struct.unpack("<II", prefix)
        rest = read_exactly(worker.stdout, total - 4)
        header = json.loads(rest[:header_bytes])
        texts = header.get("texts")
        if texts is not None:
            answered += 1
            header["texts"] = [f"Words {os.getpid()} {answered}-{i}." if text.strip() else text
                               for i, text in enumerate(texts)]
            body = json.dumps(header, separators=(",", ":")).encode()
            samples = rest[header_bytes:]
            replies.write(struct.pack("<II", 4 + len(body) + len(samples), len(body)) + body + samples)
        else:
            replies.write(prefix + rest)
        replies.flush()


threading.Thread(target=relay_answers, daemon=True).start()
requests = sys.stdin.buffer
while True:
    prefix = read_exactly(requests, 8)
    if prefix is None:
        worker.stdin.close()
        sys.exit(worker.wait())
    total, header_bytes = struct.unpack("<II", prefix)
    rest = read_exactly(requests, total - 4)
    if total - 4 - header_bytes > 0:
        while os.path.exists(hold):
            if os.getppid() != program:
                os._exit(0)
            time.sleep(0.05)
    worker.stdin.write(prefix + rest)
    worker.stdin.flush()
