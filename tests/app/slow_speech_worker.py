#!/usr/bin/python3
"""A speech worker that needs DELAY_SECONDS more for every piece of audio, as a
real Whisper or Parakeet model does on a long chunk on a laptop's CPU.
Usage: slow_speech_worker.py REAL_WORKER DELAY_SECONDS

REAL_WORKER runs behind a relay that holds each request carrying audio for
DELAY_SECONDS before passing it on; the worker answers on our standard output
directly.
"""
import struct
import subprocess
import sys
import time

real, delay = sys.argv[1], float(sys.argv[2])
worker = subprocess.Popen([real], stdin=subprocess.PIPE)
requests = sys.stdin.buffer
while True:
    prefix = requests.read(8)
    if len(prefix) < 8:
        worker.stdin.close()
        sys.exit(worker.wait())
    total, header_bytes = struct.unpack("<II", prefix)
    rest = requests.read(total - 4)
    if total - 4 - header_bytes > 0:
        time.sleep(delay)
    worker.stdin.write(prefix + rest)
    worker.stdin.flush()
