#!/usr/bin/env python3
"""The calls that go up the layers in a run of the real program.

The include table (tools/include-table.sh) sees what a folder includes, not
what runs behind a port: a lower layer calls a function object or a virtual
method that a higher one installed, and the code that runs may be any
layer's. This reads a call graph recorded by callgrind and prints every call
from a function of one layer into a function of a higher one (docs/layers.md
gives the layers), the port or callback in between skipped:

    tools/calls-up.py PROFILE [--into FOLDER]

--into keeps the calls into that folder only (game: what runs the game's
own code). How to record a profile (a build without the sanitizers, its
code unoptimised so that no call is inlined away; callgrind reads DWARF 4):

    cmake -S . -B build/calls -G Ninja -DCMAKE_BUILD_TYPE=Debug \\
      -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g -gdwarf-4" -DCMAKE_C_FLAGS_DEBUG="-O0 -g -gdwarf-4" \\
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTV_TESTS=ON
    cmake --build build/calls --target tests_e2e
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy valgrind --tool=callgrind \\
      --separate-callers=4 --callgrind-out-file=calls.%p \\
      build/calls/tests/tests_e2e --gtest_filter='Inventory.*'

The harness forks the game: its profile is the larger of the two files.
--separate-callers keeps the calls through a std::function apart by their
callers; without it every function object of one signature shares a node
and the list shows calls that never happened.
"""
import re
import sys
from collections import defaultdict

# Bottom to top; the folders of one rank may call each other.
RANKS = {
    'platform': 0, 'app': 1, 'engine': 2, 'scene': 3, 'quest': 4,
    'widgets': 5, 'menus': 5, 'minigames': 5, 'script': 6, 'game': 6,
}
# Library frames a call may pass through between two functions of the
# program: the function objects' machinery.
PASS_THROUGH = re.compile(r'std_function\.h|invoke\.h|/functional')


def folder(path):
    match = re.search(r'(?:^|/)(' + '|'.join(RANKS) + r'|tests|tools|bench)/[^/]+$', path or '')
    if not match:
        match = re.search(r'(?:^|/)(' + '|'.join(RANKS) + r'|tests|tools|bench)/', path or '')
    return match.group(1) if match else None


def read_calls(profile):
    names = {'fl': {}, 'fn': {}}

    def resolve(kind, value):
        match = re.match(r'\((\d+)\)(?: (.*))?', value)
        if not match:
            return value
        if match.group(2) is not None:
            names[kind][match.group(1)] = match.group(2)
        return names[kind].get(match.group(1), '?')

    calls = defaultdict(set)
    file = function = callee_file = callee = None
    with open(profile, errors='replace') as lines:
        for line in lines:
            line = line.rstrip('\n')
            if line.startswith('fl='):
                file = resolve('fl', line[3:])
                callee_file = None
            elif line.startswith(('fi=', 'fe=')):
                resolve('fl', line[3:])
            elif line.startswith('fn='):
                function = resolve('fn', line[3:])
            elif line.startswith(('cfl=', 'cfi=')):
                callee_file = resolve('fl', line[4:])
            elif line.startswith('cfn='):
                callee = resolve('fn', line[4:])
            elif line.startswith('calls='):
                calls[(file, function)].add((callee_file or file, callee))
                callee_file = None
    return calls


def main():
    args = sys.argv[1:]
    into = None
    if '--into' in args:
        at = args.index('--into')
        into = args[at + 1]
        del args[at:at + 2]
    if len(args) != 1:
        print(__doc__.strip().split('\n\n')[1], file=sys.stderr)
        return 2
    calls = read_calls(args[0])

    def rank(node):
        return RANKS.get(folder(node[0]))

    found = set()
    for caller in list(calls):
        low = rank(caller)
        if low is None:
            continue
        seen = set()
        stack = list(calls[caller])
        while stack:
            node = stack.pop()
            if node in seen:
                continue
            seen.add(node)
            high = rank(node)
            if high is not None:
                if high > low and (into is None or folder(node[0]) == into):
                    found.add((caller, node))
                continue
            if folder(node[0]) is None and PASS_THROUGH.search(node[0] or ''):
                stack.extend(calls.get(node, ()))

    def where(node):
        path = re.sub(r'^.*?/(?=(?:' + '|'.join(RANKS) + r')/)', '', node[0])
        return f"{path}: {node[1].split(chr(39))[0]}"

    for line in sorted({f"{where(caller)}\n    -> {where(callee)}" for caller, callee in found}):
        print(line)
    return 0


if __name__ == '__main__':
    sys.exit(main())
