#!/usr/bin/python3
"""A program that uses virtual ports the way a user's program would, through
pyserial. Prints one line per port, "<path> OK <bytes>" or "<path> FAIL <why>",
and exits 0 only when every port passed.

  serial_client.py [--timeout S] MODE ...: S seconds to wait for an echo (default 20)

  serial_client.py echo PATH [--baud B] [--stopbits 1|2] [--rtscts] [--hold S]
      writes all 256 byte values and expects them back (the peer echoes);
      --hold keeps the port open S seconds afterwards.
  serial_client.py stream SIZE PATH...
      on every port at once writes SIZE bytes of a pattern and expects the same
      SIZE bytes back.
  serial_client.py open PATH
      opens the port, waits for a line on standard input, closes it.
  serial_client.py xoff PATH
      opens the port with XON/XOFF and a 1 s write time-out, waits for a line
      on standard input, then writes 1 MB: "OK timeout" when the write timed
      out (the device sent XOFF), "FAIL wrote N" when it went through.
  serial_client.py reopen COUNT PATH
      COUNT times: opens the port, writes a line naming the round, expects
      it back (the peer echoes) and closes; the next open follows at once.
"""
import sys
import threading
import time

import serial

TIMEOUT = 20


def pattern(size, seed):
    block = bytes((i * 7 + seed) & 0xFF for i in range(256 * 7))
    return (block * (size // len(block) + 1))[:size]


def read_exactly(port, size):
    data = bytearray()
    deadline = time.monotonic() + TIMEOUT
    while len(data) < size and time.monotonic() < deadline:
        data += port.read(min(65536, size - len(data)))
    return bytes(data)


def exchange(port, payload):
    """Writes payload from a thread of its own while reading the echo."""
    writer = threading.Thread(target=port.write, args=(payload,))
    writer.start()
    echoed = read_exactly(port, len(payload))
    writer.join()
    if echoed == payload:
        return "OK %d" % len(payload)
    first = next((i for i, (a, b) in enumerate(zip(echoed, payload)) if a != b), len(echoed))
    return "FAIL got %d of %d bytes, first difference at %d" % (len(echoed), len(payload), first)


def echo(args):
    path, baud, stopbits, rtscts, hold = args[0], 115200, serial.STOPBITS_ONE, False, 0.0
    i = 1
    while i < len(args):
        if args[i] == "--baud":
            baud, i = int(args[i + 1]), i + 1
        elif args[i] == "--stopbits":
            stopbits, i = int(args[i + 1]), i + 1
        elif args[i] == "--rtscts":
            rtscts = True
        elif args[i] == "--hold":
            hold, i = float(args[i + 1]), i + 1
        i += 1
    with serial.Serial(path, baud, stopbits=stopbits, rtscts=rtscts, timeout=1) as port:
        result = exchange(port, bytes(range(256)))
        print(path, result, flush=True)
        time.sleep(hold)
    return result.startswith("OK")


def stream(args):
    size, paths = int(args[0]), args[1:]
    results = {}

    def run(index, path):
        try:
            with serial.Serial(path, 115200, timeout=1) as port:
                results[path] = exchange(port, pattern(size, index))
        except Exception as error:  # reported per port
            results[path] = "FAIL %s" % error

    threads = [threading.Thread(target=run, args=(i, p)) for i, p in enumerate(paths)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for path in paths:
        print(path, results.get(path, "FAIL no result"), flush=True)
    return all(r.startswith("OK") for r in results.values()) and len(results) == len(paths)


def hold_open(args):
    with serial.Serial(args[0], 115200, timeout=1):
        print(args[0], "OK open", flush=True)
        sys.stdin.readline()
    return True


def xoff(args):
    with serial.Serial(args[0], 115200, xonxoff=True, write_timeout=1, timeout=1) as port:
        print(args[0], "OK open", flush=True)
        sys.stdin.readline()
        try:
            written = port.write(b"x" * 1000000)
            print(args[0], "FAIL wrote", written, flush=True)
            return False
        except serial.SerialTimeoutException:
            print(args[0], "OK timeout", flush=True)
            return True


def reopen(args):
    count, path = int(args[0]), args[1]
    for round_number in range(count):
        with serial.Serial(path, 115200, timeout=1) as port:
            line = b"round %d\n" % round_number
            port.write(line)
            echoed = read_exactly(port, len(line))
            if echoed != line:
                print(path, "FAIL round %d got %r" % (round_number, echoed), flush=True)
                return False
    print(path, "OK %d" % count, flush=True)
    return True


def main():
    global TIMEOUT
    args = sys.argv[1:]
    if args[0] == "--timeout":
        TIMEOUT, args = float(args[1]), args[2:]
    modes = {"echo": echo, "stream": stream, "open": hold_open, "xoff": xoff, "reopen": reopen}
    return 0 if modes[args[0]](args[1:]) else 1


if __name__ == "__main__":
    sys.exit(main())
