"""Opens a simulated serial port with pyserial's rfc2217:// client, sets the
line, changes it while open, and checks the echo. Arguments: host port."""
import sys

import serial

host, port = sys.argv[1], sys.argv[2]
line = serial.serial_for_url(
    "rfc2217://%s:%s" % (host, port), baudrate=19200, bytesize=serial.SEVENBITS,
    parity=serial.PARITY_EVEN, stopbits=serial.STOPBITS_TWO, rtscts=True, timeout=2)
line.write(b"hello\xff")
echo = line.read(6)
if echo != b"hello\xff":
    sys.exit("echo was %r" % echo)
line.baudrate = 57600
line.dtr = False
print("ok")
