#!/usr/bin/python3
"""A speech worker whose first start crashes in the middle of a decode, as the
engine can. Usage: dying_speech_worker.py REAL_WORKER MARK_DIR MIN_SECONDS

The first start (MARK_DIR does not exist yet) runs REAL_WORKER behind a relay:
its model loads as usual, and the first request carrying at least MIN_SECONDS of
audio is begun (the started notice goes out) and then kills the worker and the
relay before any answer. Every later start is REAL_WORKER itself.
"""
import json
import os
import signal
import struct
import subprocess
import sys

SAMPLE_RATE = 16000

real, mark, min_seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
try:
    os.mkdir(mark)
except FileExistsError:
    os.execv(real, [real])

# The worker answers on our standard output directly; only requests pass here.
worker = subprocess.Popen([real], stdin=subprocess.PIPE)
requests = sys.stdin.buffer
while True:
    prefix = requests.read(8)
    if len(prefix) < 8:
        worker.stdin.close()
        sys.exit(worker.wait())
    total, header_bytes = struct.unpack("<II", prefix)
    rest = requests.read(total - 4)
    samples = (total - 4 - header_bytes) // 4
    if samples >= min_seconds * SAMPLE_RATE:
        notice = json.dumps({"started": True}, separators=(",", ":")).encode()
        sys.stdout.buffer.write(struct.pack("<II", 4 + len(notice), len(notice)) + notice)
        sys.stdout.buffer.flush()
        worker.kill()
        worker.wait()
        os.kill(os.getpid(), signal.SIGKILL)
    worker.stdin.write(prefix + rest)
    worker.stdin.flush()
