"""The virtual machine of the rig: qemu started on the cached root, its
command channel (the guest's rig-agent on a virtio-serial port), its QMP
monitor (keys), and the shared folder build-vm/<arch>/share (/mnt/host)."""
import base64
import json
import os
import socket
import subprocess
import time

KERNEL_ARGS = ("root=/dev/vda rw console=ttyS0 loglevel=4 systemd.show_status=0 "
               "drm.debug=0x4 log_buf_len=8M")


def qemu_command(arch, cache, work, accel):
    share = os.path.abspath(os.path.join(work, "share"))
    common = [
        "-m", "2048", "-smp", "2", "-display", "none", "-nic", "none",
        "-kernel", os.path.join(cache, "vmlinuz"), "-initrd", os.path.join(cache, "initrd.img"),
        "-drive", "file=%s,if=virtio,format=qcow2" % os.path.join(work, "disk.qcow2"),
        "-device", "virtio-gpu-pci",
        "-device", "virtio-keyboard-pci,id=kbd",
        "-device", "virtio-serial-pci",
        "-chardev", "socket,id=rig,path=%s,server=on,wait=off" % os.path.join(work, "rig.sock"),
        "-device", "virtserialport,chardev=rig,name=rig",
        "-virtfs", "local,path=%s,mount_tag=host,security_model=none,id=host" % share,
        "-qmp", "unix:%s,server=on,wait=off" % os.path.join(work, "qmp.sock"),
        "-serial", "file:%s" % os.path.join(work, "console.log"),
    ]
    if arch == "amd64":
        return (["qemu-system-x86_64", "-M", "pc,i8042=off", "-accel", accel, "-vga", "none", "-append", KERNEL_ARGS]
                + common)
    return (["qemu-system-aarch64", "-M", "virt", "-cpu", "max", "-accel", accel,
             "-append", KERNEL_ARGS.replace("ttyS0", "ttyAMA0")] + common)


def kvm_boots(arch, cache, work, seconds=6):
    """Whether a KVM guest gets as far as the kernel's first line."""
    if arch != "amd64" or not os.access("/dev/kvm", os.R_OK | os.W_OK):
        return False
    log = os.path.join(work, "kvm-probe.log")
    p = subprocess.Popen(["qemu-system-x86_64", "-accel", "kvm", "-m", "512", "-display", "none",
                          "-nic", "none", "-vga", "none", "-no-reboot",
                          "-kernel", os.path.join(cache, "vmlinuz"),
                          "-append", "console=ttyS0 earlyprintk=ttyS0 panic=-1",
                          "-serial", "file:" + log],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + seconds
    seen = False
    while time.time() < deadline and p.poll() is None and not seen:
        time.sleep(0.2)
        seen = os.path.exists(log) and b"Linux version" in open(log, "rb").read()
    p.kill()
    p.wait()
    return seen


class Machine:
    def __init__(self, arch, cache, work, accel):
        self.work = work
        self.share = os.path.join(work, "share")
        for s in ("rig.sock", "qmp.sock"):
            try:
                os.unlink(os.path.join(work, s))
            except FileNotFoundError:
                pass
        self.started = time.time()
        self.proc = subprocess.Popen(qemu_command(arch, cache, work, accel),
                                     stdout=open(os.path.join(work, "qemu.log"), "ab"),
                                     stderr=subprocess.STDOUT)
        self.rig = self._connect("rig.sock")
        self.qmp = self._connect("qmp.sock")
        self.qmp_file = self.qmp.makefile("rwb")
        self._qmp_read()  # greeting
        self.qmp_call("qmp_capabilities")
        self.buf = b""

    def _connect(self, name):
        path = os.path.join(self.work, name)
        for _ in range(300):
            try:
                s = socket.socket(socket.AF_UNIX)
                s.connect(path)
                return s
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("qemu did not open %s (see %s/qemu.log)" % (name, self.work))

    def _qmp_read(self):
        while True:
            msg = json.loads(self.qmp_file.readline())
            if "event" not in msg:
                return msg

    def qmp_call(self, command, **args):
        self.qmp_file.write(json.dumps({"execute": command, "arguments": args}).encode() + b"\n")
        self.qmp_file.flush()
        return self._qmp_read()

    def key(self, qcode):
        """A press and release on the virtio keyboard."""
        for down in (True, False):
            self.qmp_call("input-send-event", events=[
                {"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": qcode}}}])
            time.sleep(0.05)

    def _line(self, timeout):
        deadline = time.time() + timeout
        while b"\n" not in self.buf:
            left = deadline - time.time()
            if left <= 0 or self.proc.poll() is not None:
                return None
            self.rig.settimeout(left)
            try:
                chunk = self.rig.recv(65536)
            except socket.timeout:
                return None
            if not chunk:
                return None
            self.buf += chunk
        line, self.buf = self.buf.split(b"\n", 1)
        return line.decode(errors="replace")

    def wait_ready(self, timeout):
        """Waits for the agent's READY line; the guest's uptime then, or None."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            line = self._line(deadline - time.time())
            if line is None:
                return None
            if line.startswith("READY "):
                return float(line.split()[1])
        return None

    def sh(self, script, timeout=60):
        """Runs a bash script in the guest: (status, output); status None on no answer."""
        self.rig.sendall(base64.b64encode(script.encode()) + b"\n")
        deadline = time.time() + timeout
        while time.time() < deadline:
            line = self._line(deadline - time.time())
            if line is None:
                return None, ""
            if line.startswith("R "):
                parts = line.split(" ", 2)
                out = base64.b64decode(parts[2]).decode(errors="replace") if len(parts) > 2 else ""
                return int(parts[1]), out
        return None, ""

    def stop(self, timeout=60):
        if self.proc.poll() is None:
            self.rig.sendall(base64.b64encode(b"systemctl poweroff") + b"\n")
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        for s in (self.rig, self.qmp):
            s.close()
