#!/usr/bin/env python3
"""Runs the shell blocks of a documentation page as written, one after the other, in one shell.

    run_doc_blocks.py --page PAGE.md --service vkc-service --sim vkc-sim --source SOURCE_DIR
    run_doc_blocks.py --page PAGE.md --list

A fenced block whose info string is `sh`, `bash` or `shell` runs; one whose info string also
holds `no-run` is an illustration and is listed as skipped. Any other block (another language,
or none) that is not marked `no-run` fails the page: a reader could not tell whether it runs.

The shell starts at the top of the source folder with a home, a scratch folder (`$WORK`) and
free ports (`$PORT`, `$SIM_PORT`, each with the next two ports free as well) of its own, and
without a display, so the page has to start the tool headless. It runs with `set -e` and
`pipefail`: the first command that fails ends the run, and the block and command are named.
Every process the blocks leave running is killed afterwards, by the shell's process group.
"""
import argparse
import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

SHELLS = {"sh", "bash", "shell"}
FENCE = re.compile(r"^(?P<indent>[ \t]*)```(?P<info>[^`]*)$")
RUN_SECONDS = 840


class Block:
    def __init__(self, line, info, text):
        self.line = line  # of the opening fence, 1-based
        self.info = info.split()
        self.text = text

    @property
    def language(self):
        return self.info[0] if self.info else ""

    @property
    def marked_no_run(self):
        return "no-run" in self.info[1:]

    def describe(self):
        return f"line {self.line} ({' '.join(self.info) or 'no info string'})"


def parse_blocks(text):
    """The fenced blocks of a Markdown page; their lines lose the fence's indentation."""
    blocks, lines = [], text.split("\n")
    i = 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        if not opening:
            i += 1
            continue
        indent = opening.group("indent")
        body, j = [], i + 1
        while j < len(lines) and lines[j].strip() != "```":
            body.append(lines[j][len(indent):] if lines[j].startswith(indent) else lines[j].lstrip())
            j += 1
        if j == len(lines):
            raise SystemExit(f"line {i + 1}: the block is never closed")
        blocks.append(Block(i + 1, opening.group("info").strip(), "\n".join(body) + "\n"))
        i = j + 1
    return blocks


def sort_blocks(blocks):
    """(blocks to run, blocks skipped, blocks that are neither)."""
    run, skipped, unmarked = [], [], []
    for block in blocks:
        if block.marked_no_run:
            skipped.append(block)
        elif block.language in SHELLS:
            run.append(block)
        else:
            unmarked.append(block)
    return run, skipped, unmarked


def free_port_run(count=3):
    """A port p with p .. p+count-1 free on 127.0.0.1 (a page may use the next ports too)."""
    for _ in range(200):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            base = probe.getsockname()[1]
        if base + count > 65535:
            continue
        sockets = []
        try:
            for port in range(base, base + count):
                s = socket.socket()
                sockets.append(s)
                s.bind(("127.0.0.1", port))
            return base
        except OSError:
            continue
        finally:
            for s in sockets:
                s.close()
    raise SystemExit("found no run of free ports")


def script_of(blocks, marker):
    """One bash script: each block after a line that records which block runs."""
    parts = ["set -eo pipefail",
             "trap 'echo \"failed: line $LINENO of the block: $BASH_COMMAND (exit $?)\" >&2' ERR"]
    marker = shlex.quote(marker)
    for number, block in enumerate(blocks):
        parts.append(f"echo {number} > {marker}")
        parts.append(f"echo '--- block at {block.describe()}' >&2")
        parts.append(block.text)
    parts.append(f"echo done > {marker}")
    return "\n".join(parts) + "\n"


def environment(work, home, args):
    env = {name: value for name, value in os.environ.items()
           if name not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PYTHONPATH")}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), WORK=work,
               VKC_SERVICE=os.path.abspath(args.service), VKC_SIM=os.path.abspath(args.sim),
               PORT=str(free_port_run()), SIM_PORT=str(free_port_run()))
    return env


def show_logs(work):
    for folder, _, names in os.walk(work):
        for name in sorted(names):
            if name.endswith(".log"):
                path = os.path.join(folder, name)
                with open(path, errors="replace") as log:
                    print(f"--- {os.path.relpath(path, work)} (last lines)\n{log.read()[-3000:]}", file=sys.stderr)


def run_page(blocks, args):
    scratch = tempfile.mkdtemp(prefix="vkc-doc-blocks-")
    work, home = os.path.join(scratch, "work"), os.path.join(scratch, "home")
    os.makedirs(work)
    os.makedirs(home)
    marker = os.path.join(scratch, "block")
    script = os.path.join(scratch, "page.sh")
    with open(script, "w") as out:
        out.write(script_of(blocks, marker))
    shell = subprocess.Popen(["bash", script], cwd=args.source, env=environment(work, home, args),
                             start_new_session=True)
    try:
        code = shell.wait(timeout=RUN_SECONDS)
    except subprocess.TimeoutExpired:
        code = None
    finally:
        # The session is this run's own: its process group holds the shell and everything the
        # blocks started in the background.
        try:
            os.killpg(shell.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        shell.wait()
    with open(marker) as reached:
        last = reached.read().strip()
    failed = code != 0 or last != "done"
    if failed:
        where = blocks[int(last)].describe() if last.isdigit() else "before the first block"
        reason = f"did not end within {RUN_SECONDS} s" if code is None else f"exit code {code}"
        print(f"FAILED: the block at {where}: {reason}", file=sys.stderr)
        show_logs(work)
    shutil.rmtree(scratch, ignore_errors=True)
    return not failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--list", action="store_true", help="only sort the blocks, run nothing")
    parser.add_argument("--service")
    parser.add_argument("--sim")
    parser.add_argument("--source")
    args = parser.parse_args()
    with open(args.page, encoding="utf-8") as page:
        blocks = parse_blocks(page.read())
    run, skipped, unmarked = sort_blocks(blocks)
    for block in skipped:
        print(f"SKIPPED (no-run): block at {block.describe()}")
    for block in unmarked:
        print(f"UNMARKED: block at {block.describe()} is no shell block and not marked no-run", file=sys.stderr)
    if not run:
        print(f"{args.page}: no shell block to run", file=sys.stderr)
    if unmarked or not run:
        return 1
    if args.list:
        for block in run:
            print(f"RUN: block at {block.describe()}")
        return 0
    if not (args.service and args.sim and args.source):
        parser.error("--service, --sim and --source are needed to run the blocks")
    if not run_page(run, args):
        return 1
    print(f"{args.page}: {len(run)} shell blocks ran as written, {len(skipped)} skipped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
