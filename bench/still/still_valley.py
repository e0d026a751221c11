#!/usr/bin/env python3
"""Makes the still valley: a copy of a resources folder in which the first
scene holds nothing that moves on its own, so that what the game costs
while nothing changes on screen can be measured there.

    bench/still/still_valley.py <resources folder> <new folder>

In the copy, the valley's map (maps/scene1.xml) has each animated node
turned into a plain picture of its first frame and its particle emitters
removed, the demo script no longer sways the ornament of the scene's frame
when that frame shows, and the hint's sparkle over an object after the
player has been idle a while ("HintIdleTime" in cfg/gameplay.xml) waits an
hour. Everything else, the quest included, is the game as shipped. Ends
with an error when the map holds none of these any more (the derivation no
longer matches the data) or keeps one of them."""
import os
import shutil
import sys
import xml.etree.ElementTree as ET

MAP = "maps/scene1.xml"
SCRIPT = "scripts/demo.lua"
GAMEPLAY = "cfg/gameplay.xml"
# The longest wait a setting may name (an hour, in ms).
HOUR_MS = "3600000"
# Lua keeps the last definition of a function: appended, this one wins.
STILL_SCRIPT = """
-- Still valley (bench/still): the frame's ornament does not sway.
function decor_onShow()
end
"""


def first_frame(resources, animation_path):
    """The picture of the first frame of the animation's first sequence,
    as a path the map can name ("resources/..."), or None."""
    relative = animation_path.split("resources/", 1)[-1]
    path = os.path.join(resources, relative)
    root = ET.parse(path).getroot()
    files = {f.get("name"): f.get("file") for f in root.iter("frame") if f.get("file")}
    sequence = root.find("sequences/sequence")
    name = sequence.find("frame").get("name") if sequence is not None else next(iter(files))
    picture = files.get(name)
    if not picture:
        return None
    return "resources/" + os.path.normpath(os.path.join(os.path.dirname(relative), picture))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, target = sys.argv[1], sys.argv[2]
    shutil.copytree(source, target, symlinks=False)

    path = os.path.join(target, MAP)
    tree = ET.parse(path)
    nodes = tree.getroot().find("nodes")
    changed = []
    for node in list(nodes):
        if node.tag == "partnode":
            nodes.remove(node)
            changed.append("removed emitter " + node.get("item_id", "?"))
        elif node.tag == "animnode":
            picture = first_frame(target, node.get("file"))
            if not picture:
                sys.exit("still_valley: no first frame for " + node.get("file"))
            node.tag = "node"
            node.set("file", picture)
            node.attrib.pop("sequence", None)
            changed.append("animation %s -> %s" % (node.get("item_id", "?"), picture))
    if not changed:
        sys.exit("still_valley: %s holds no animation or emitter: the derivation no longer fits" % MAP)
    tree.write(path, encoding="UTF-8", xml_declaration=True)
    again = ET.parse(path).getroot()
    if any(n.tag in ("animnode", "partnode", "videonode") for n in again.iter()):
        sys.exit("still_valley: %s still moves" % MAP)

    with open(os.path.join(target, SCRIPT), "a", encoding="utf-8") as script:
        script.write(STILL_SCRIPT)
    changed.append("the ornament does not sway")

    path = os.path.join(target, GAMEPLAY)
    tree = ET.parse(path)
    idle = [v for v in tree.getroot().iter("var") if v.get("varID") == "HintIdleTime"]
    if not idle:
        sys.exit("still_valley: %s sets no HintIdleTime: the derivation no longer fits" % GAMEPLAY)
    for var in idle:
        var.set("varVal", HOUR_MS)
    tree.write(path, encoding="UTF-8", xml_declaration=True)
    changed.append("the idle hint waits an hour")
    for line in changed:
        print("still valley:", line)


if __name__ == "__main__":
    main()
