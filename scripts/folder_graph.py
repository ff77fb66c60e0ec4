#!/usr/bin/env python3
"""Prints the folder dependency graph of src/ from its #include lines, and fails on a cycle or on
an include that climbs the engine's layers.

A folder depends on another when one of its files includes a header of the other by its path from
src/ ("game/chain/chain_link.h"). Folders are compared as they stand: src/game and src/game/chain
are two folders, and a file sits in the layer of its folder.

The match engine's layers, lowest first; a folder may include only folders of lower layers (and
itself). The runtime (src/core/...) sits below all of them.

  0  models/             card records and their JSON readers; audio/, the sound stack
  1  game/core/models/   pieces, tiles, buffs, shields, sides and their socketed cards, the Flow rule
  2  game/core/board/    the board layout, the map reader and cell queries
     game/core/rules/    the stateless rules the match state itself applies: combat arithmetic,
                         passive keywords, a step onto a tile, sight lines, the win test
     game/match/         what makes a match a closed value: its generators, ids, log and scheduler
     game/log/           the player-facing match action log
  3  game/               the match state (GameState), card activations and fog memory
  4  game/pathfinding/   paths over a match state
  5  game/core/systems/  the rule systems that run over a match state
  6  game/chain/         response windows, chains, effect resolution, and the presentation ports
                         the effect actions are handed (effects, hitsplats, unit overlays)
  7  game/hitsplat/      the match's hitsplat and notification stores, which implement those ports
  8  vfx/                effects and unit overlays, which implement the others

So the state stands on its models and the pure rules, every rule system and chain stands on the
state, and presentation stands on the rules and reaches them only through the ports they declare.
A file of a higher layer lives in that layer's folder (a chain's response manager in game/chain/,
the computer opponent's controller in game/ai/), whatever its name suggests.

Exit status 1 on a cycle anywhere in src/ or on an include against the layers; each offending edge
is printed with every include line that makes it.

  --quiet   print only the verdict (and the offences)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

LAYERS = [
    ["models", "audio"],
    ["game/core/models"],
    ["game/core/board", "game/core/rules", "game/match", "game/log"],
    ["game"],
    ["game/pathfinding"],
    ["game/core/systems"],
    ["game/chain"],
    ["game/hitsplat"],
    ["vfx"],
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}


def node_of(path):
    """The graph node of a file given by its path from src/: its folder."""
    return os.path.dirname(path) or "."


def collect(src):
    """(from folder, to folder) -> every "file:line -> header" that makes the edge, in file order."""
    edges = {}
    for dirpath, dirnames, files in os.walk(src):
        dirnames.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            here = node_of(os.path.relpath(path, src))
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    header = m.group(1)
                    # Third-party and generated headers are not folders of src/.
                    if not os.path.isfile(os.path.join(src, header)):
                        continue
                    there = node_of(os.path.normpath(header))
                    if there != here:
                        edges.setdefault((here, there), []).append(
                            f"{os.path.relpath(path, src)}:{number} -> {header}")
    return edges


def strongly_connected(nodes, succ):
    """Tarjan's components, iteratively, each sorted, in a stable order."""
    index, low, on, stack, out = {}, {}, set(), [], []
    counter = 0
    for root in sorted(nodes):
        if root in index:
            continue
        work = [(root, iter(sorted(succ.get(root, ()))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on.add(root)
        while work:
            v, children = work[-1]
            advanced = False
            for w in children:
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(sorted(succ.get(w, ())))))
                    advanced = True
                    break
                if w in on:
                    low[v] = min(low[v], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[v])
            if low[v] == index[v]:
                group = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    group.append(w)
                    if w == v:
                        break
                out.append(sorted(group))
    return out


def rank_of(folder):
    """The layer of a folder, or None for a folder outside the engine's layers."""
    return RANK.get(folder)


def climbs(a, b):
    """Whether the edge a -> b goes against the layers: to the same layer or a higher one."""
    if b == "core" or b.startswith("core/"):
        return False
    ra, rb = rank_of(a), rank_of(b)
    if a == "core" or a.startswith("core/"):
        return rb is not None
    return ra is not None and rb is not None and rb >= ra


def print_edges(title, chosen, edges):
    print(title, file=sys.stderr)
    for a, b in chosen:
        print(f"  {a} -> {b}", file=sys.stderr)
        for why in edges[(a, b)]:
            print(f"      {why}", file=sys.stderr)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    src = os.path.join(root, "src")
    quiet = "--quiet" in sys.argv
    edges = collect(src)
    succ = {}
    nodes = set()
    for a, b in edges:
        succ.setdefault(a, set()).add(b)
        nodes.update((a, b))
    if not quiet:
        for a in sorted(succ):
            print(f"{a} -> {', '.join(sorted(succ[a]))}")

    failed = False
    for group in (g for g in strongly_connected(nodes, succ) if len(g) > 1):
        members = set(group)
        chosen = sorted(e for e in edges if e[0] in members and e[1] in members)
        print_edges(f"cycle among: {', '.join(group)}", chosen, edges)
        failed = True
    against = sorted(e for e in edges if climbs(*e))
    if against:
        print_edges("includes against the layers (see the top of scripts/folder_graph.py):", against, edges)
        failed = True
    if failed:
        return 1
    print(f"folder graph: {len(nodes)} folders, {len(edges)} edges, no cycle, layers kept")
    return 0


if __name__ == "__main__":
    sys.exit(main())
