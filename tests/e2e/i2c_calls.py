#!/usr/bin/env python3
"""Makes i2c-dev calls on an adapter, one per argument, and prints one line for
each: "ok", "ok HEX" with the bytes read, or the errno's name.

  i2c_calls.py /dev/i2c-N CALL...
    write:ADDR:N       write() of N bytes (0x00) to ADDR, after I2C_SLAVE
    read:ADDR:N        read() of N bytes
    rdwr:ADDR:HEX:N    one I2C_RDWR: a write of HEX, then a read of N
    quick:ADDR         SMBus quick write
    sendbyte:ADDR:HEX  SMBus send byte
    funcs              I2C_FUNCS, in hex
    badfuncs           I2C_FUNCS into (void *) 8
    badmsgs            I2C_RDWR with its messages at (void *) 16
    badbuf:ADDR        I2C_RDWR with a message's buffer at (void *) 24
    badread:ADDR       read() of 4 bytes into (void *) 32, after I2C_SLAVE
    badwrite:ADDR      write() of 4 bytes from (void *) 48, after I2C_SLAVE
"""
import ctypes
import errno
import fcntl
import os
import sys

I2C_SLAVE, I2C_FUNCS, I2C_RDWR, I2C_SMBUS = 0x0703, 0x0705, 0x0707, 0x0720
I2C_M_RD = 0x0001
I2C_SMBUS_WRITE, I2C_SMBUS_QUICK, I2C_SMBUS_BYTE = 0, 0, 1


class Message(ctypes.Structure):
    _fields_ = [("addr", ctypes.c_uint16), ("flags", ctypes.c_uint16),
                ("len", ctypes.c_uint16), ("buf", ctypes.POINTER(ctypes.c_uint8))]


class Rdwr(ctypes.Structure):
    _fields_ = [("msgs", ctypes.POINTER(Message)), ("nmsgs", ctypes.c_uint32)]


class Smbus(ctypes.Structure):
    _fields_ = [("read_write", ctypes.c_uint8), ("command", ctypes.c_uint8),
                ("size", ctypes.c_uint32), ("data", ctypes.c_void_p)]


def call(fd, text):
    name, *args = text.split(":")
    if name == "funcs":
        funcs = ctypes.c_ulong()
        fcntl.ioctl(fd, I2C_FUNCS, funcs)
        return "ok %#x" % funcs.value
    libc = ctypes.CDLL(None, use_errno=True)

    def raw(request, argument):
        if libc.ioctl(fd, ctypes.c_ulong(request), argument) < 0:
            raise OSError(ctypes.get_errno(), "ioctl")
        return "ok"
    if name == "badfuncs":
        return raw(I2C_FUNCS, ctypes.c_void_p(8))
    if name == "badmsgs":
        return raw(I2C_RDWR, ctypes.byref(Rdwr(ctypes.cast(16, ctypes.POINTER(Message)), 1)))
    address = int(args[0], 16)
    if name == "badbuf":
        bad = ctypes.cast(24, ctypes.POINTER(ctypes.c_uint8))
        return raw(I2C_RDWR, ctypes.byref(Rdwr((Message * 1)(Message(address, 0, 1, bad)), 1)))
    if name == "rdwr":
        written = bytes.fromhex(args[1])
        out = (ctypes.c_uint8 * len(written)).from_buffer_copy(written)
        into = (ctypes.c_uint8 * int(args[2]))()
        messages = (Message * 2)(Message(address, 0, len(written), out),
                                 Message(address, I2C_M_RD, len(into), into))
        fcntl.ioctl(fd, I2C_RDWR, Rdwr(messages, 2))
        return "ok " + bytes(into).hex()
    fcntl.ioctl(fd, I2C_SLAVE, address)
    if name in ("badread", "badwrite"):
        move = libc.read if name == "badread" else libc.write
        if move(fd, ctypes.c_void_p(32 if name == "badread" else 48), ctypes.c_size_t(4)) < 0:
            raise OSError(ctypes.get_errno(), name)
        return "ok"
    if name == "write":
        os.write(fd, bytes(int(args[1])))
        return "ok"
    if name == "read":
        return "ok " + os.read(fd, int(args[1])).hex()
    if name == "quick":
        fcntl.ioctl(fd, I2C_SMBUS, Smbus(I2C_SMBUS_WRITE, 0, I2C_SMBUS_QUICK, None))
        return "ok"
    if name == "sendbyte":
        fcntl.ioctl(fd, I2C_SMBUS, Smbus(I2C_SMBUS_WRITE, int(args[1], 16), I2C_SMBUS_BYTE, None))
        return "ok"
    raise SystemExit("unknown call " + text)


def main():
    fd = os.open(sys.argv[1], os.O_RDWR)
    for text in sys.argv[2:]:
        try:
            print(call(fd, text), flush=True)
        except OSError as error:
            # EOPNOTSUPP and ENOTSUP are one number; the kernel's drivers say the first.
            name = errno.errorcode[error.errno].replace("ENOTSUP", "EOPNOTSUPP")
            print(name, flush=True)


main()
