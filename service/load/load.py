#!/usr/bin/env python3
"""Load and stall figures for tovana-service, measured over loopback only.

Starts the given service binary on a throwaway data directory at a free
127.0.0.1 port, runs four bounded phases against it and prints one figure
block:

  hashing   p50/p99 of an unrelated message listing while N registrations
            are hashed (each registration from its own 127.0.0.x address)
  stalls    how long the service takes to close stalled connections of five
            kinds (nothing sent, half a request line, unfinished headers,
            unfinished body, idle after a keep-alive answer)
  burst     p50/p99 of 200 simultaneous new connections, and how many failed
  fdlimit   a second instance with a low descriptor limit, flooded with idle
            connections: its CPU use meanwhile, and whether it still answers

Nothing here leaves the machine. Every phase has a fixed count and a time
cap, so a service that never closes a connection costs the cap, not forever.
"""

import argparse
import json
import os
import resource
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HOST = "127.0.0.1"


def percentile(values, fraction):
    if not values:
        return float("nan")
    ordered = sorted(values)
    index = min(len(ordered) - 1, max(0, int(round(fraction * (len(ordered) - 1)))))
    return ordered[index]


def ms(seconds):
    return f"{seconds * 1000:.0f} ms"


def request(port, method, path, body=None, token=None, source=None, timeout=30.0):
    """One request on a fresh connection; returns (status, seconds)."""
    started = time.monotonic()
    with socket.create_connection((HOST, port), timeout=timeout, source_address=(source, 0) if source else None) as sock:
        payload = json.dumps(body).encode() if body is not None else b""
        head = f"{method} {path} HTTP/1.1\r\nHost: {HOST}\r\nConnection: close\r\n"
        if token:
            head += f"Authorization: Bearer {token}\r\n"
        if body is not None:
            head += f"Content-Type: application/json\r\nContent-Length: {len(payload)}\r\n"
        sock.sendall(head.encode() + b"\r\n" + payload)
        answer = b""
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            answer += chunk
    status = int(answer.split(b" ", 2)[1]) if answer.startswith(b"HTTP/") else 0
    return status, time.monotonic() - started, answer


class ServiceProcess:
    def __init__(self, binary, data, extra, fd_limit=None):
        def limit():
            if fd_limit:
                resource.setrlimit(resource.RLIMIT_NOFILE, (fd_limit, fd_limit))

        self.process = subprocess.Popen([binary, "serve", "--data", data, "--listen", f"{HOST}:0", *extra],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=limit, text=True)
        line = self.process.stdout.readline().strip()
        if not line.startswith("listening on http://"):
            raise SystemExit(f"service did not start: {line!r}")
        self.port = int(line.rsplit(":", 1)[1])

    def cpu_seconds(self):
        with open(f"/proc/{self.process.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def hashing_phase(port, count):
    _, _, answer = request(port, "POST", "/api/v1/auth/register", {"email": "reader@example.com", "password": "reader-password"})
    token = json.loads(answer.split(b"\r\n\r\n", 1)[1])["data"]["access_token"]

    outcomes = {}
    lock = threading.Lock()
    start = threading.Barrier(count + 1)

    def register(index):
        start.wait()
        try:
            status, _, _ = request(port, "POST", "/api/v1/auth/register",
                                   {"email": f"load{index}@example.com", "password": "load-password"},
                                   source=f"127.0.{1 + index // 250}.{1 + index % 250}", timeout=120)
        except OSError as error:
            status = type(error).__name__
        with lock:
            outcomes[status] = outcomes.get(status, 0) + 1

    threads = [threading.Thread(target=register, args=(i,)) for i in range(count)]
    for thread in threads:
        thread.start()
    start.wait()
    latencies = []
    deadline = time.monotonic() + 120
    while any(thread.is_alive() for thread in threads) and time.monotonic() < deadline:
        status, seconds, _ = request(port, "GET", "/api/v1/messages", token=token, timeout=60)
        if status == 200:
            latencies.append(seconds)
    for thread in threads:
        thread.join(1)
    return latencies, outcomes


STALLS = {
    "nothing sent": b"",
    "half a request line": b"GET /api/v1/mess",
    "unfinished headers": b"GET /api/v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\n",
    "unfinished body": b"POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"lo",
    "idle after an answer": b"GET /api/v1/me HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
}


def stall_phase(port, per_kind, cap):
    sockets = []
    for kind, payload in STALLS.items():
        for _ in range(per_kind):
            sock = socket.create_connection((HOST, port), timeout=5)
            if payload:
                sock.sendall(payload)
            sock.setblocking(False)
            sockets.append((kind, sock))
    opened = time.monotonic()
    closed_after = {kind: [] for kind in STALLS}
    open_ones = list(sockets)
    while open_ones and time.monotonic() - opened < cap:
        still = []
        for kind, sock in open_ones:
            try:
                while True:
                    data = sock.recv(65536)
                    if not data:
                        raise ConnectionResetError
            except BlockingIOError:
                still.append((kind, sock))
                continue
            except OSError:
                pass
            closed_after[kind].append(time.monotonic() - opened)
            sock.close()
        open_ones = still
        time.sleep(0.05)
    for _, sock in open_ones:
        sock.close()
    return closed_after


def burst_phase(port, count):
    latencies = []
    failures = {}
    lock = threading.Lock()
    start = threading.Barrier(count)

    def one():
        start.wait()
        try:
            status, seconds, _ = request(port, "GET", "/api/v1/me", timeout=30)
            with lock:
                latencies.append(seconds)
                if status != 401:
                    failures[status] = failures.get(status, 0) + 1
        except OSError as error:
            with lock:
                failures[type(error).__name__] = failures.get(type(error).__name__, 0) + 1

    threads = [threading.Thread(target=one) for _ in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(60)
    return latencies, failures


def fdlimit_phase(binary, data, extra, fd_limit, connections):
    service = ServiceProcess(binary, data, extra, fd_limit=fd_limit)
    held = []
    try:
        for _ in range(connections):
            try:
                held.append(socket.create_connection((HOST, service.port), timeout=2))
            except OSError:
                break
        time.sleep(0.5)
        before = service.cpu_seconds()
        time.sleep(3)
        cpu = (service.cpu_seconds() - before) / 3
        try:
            status, seconds, _ = request(service.port, "GET", "/api/v1/me", timeout=5)
            answered = f"{status} after {ms(seconds)}"
        except OSError as error:
            answered = f"no answer ({type(error).__name__})"
        for sock in held:
            sock.close()
        time.sleep(1)
        try:
            status, seconds, _ = request(service.port, "GET", "/api/v1/me", timeout=5)
            recovered = f"{status} after {ms(seconds)}"
        except OSError as error:
            recovered = f"no answer ({type(error).__name__})"
        return cpu, answered, recovered
    finally:
        service.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary", help="path of the tovana-service executable")
    parser.add_argument("--registrations", type=int, default=20)
    parser.add_argument("--stalls-per-kind", type=int, default=40)
    parser.add_argument("--stall-cap", type=float, default=90, help="seconds to wait for stalled connections to be closed")
    parser.add_argument("--burst", type=int, default=200)
    parser.add_argument("--fd-limit", type=int, default=256)
    parser.add_argument("--serve-option", action="append", default=[], help="extra option for serve, repeatable")
    parser.add_argument("--smoke", action="store_true", help="tiny counts and caps, to check that the script runs")
    args = parser.parse_args()
    if args.smoke:
        args.registrations, args.stalls_per_kind, args.stall_cap, args.burst, args.fd_limit = 3, 2, 3, 20, 64

    workdir = tempfile.mkdtemp(prefix="tovana-load-")
    try:
        service = ServiceProcess(args.binary, os.path.join(workdir, "data"), args.serve_option)
        try:
            latencies, outcomes = hashing_phase(service.port, args.registrations)
            print(f"hashing: {args.registrations} registrations in flight; listing p50 {ms(percentile(latencies, 0.5))}, "
                  f"p99 {ms(percentile(latencies, 0.99))} over {len(latencies)} listings; registrations answered {outcomes}")
            closed = stall_phase(service.port, args.stalls_per_kind, args.stall_cap)
            for kind, times in closed.items():
                if len(times) == args.stalls_per_kind:
                    print(f"stalls: {kind}: all {len(times)} closed, the last after {max(times):.1f} s")
                else:
                    print(f"stalls: {kind}: {len(times)} of {args.stalls_per_kind} closed within {args.stall_cap:.0f} s")
            latencies, failures = burst_phase(service.port, args.burst)
            print(f"burst: {args.burst} simultaneous new connections; p50 {ms(percentile(latencies, 0.5))}, "
                  f"p99 {ms(percentile(latencies, 0.99))}; failed {sum(failures.values())} {failures or ''}".rstrip())
        finally:
            service.stop()
        cpu, answered, recovered = fdlimit_phase(args.binary, os.path.join(workdir, "data2"), args.serve_option, args.fd_limit,
                                                 args.fd_limit + 100)
        print(f"fdlimit: descriptor limit {args.fd_limit}, {args.fd_limit + 100} idle connections tried; CPU {cpu * 100:.0f} %; "
              f"a new request: {answered}; after they closed: {recovered}")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
