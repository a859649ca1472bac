#!/usr/bin/env python3
"""What a test preset of CMakePresets.json asks of ctest, for a tree in a
folder of its own (ctest --preset runs only in the preset's own folder):
  test_preset.py arguments PRESET     ctest's filter options, one a line
  test_preset.py environment PRESET   NAME=VALUE lines for env(1)
"""
import json
import os
import sys


def resolved(presets, name):
    """The preset with what it inherits filled in, nearest first."""
    preset = presets[name]
    parents = preset.get("inherits", [])
    parents = [parents] if isinstance(parents, str) else parents
    merged = {"filter": {}, "environment": {}, "output": {}}
    for parent in reversed(parents):
        inherited = resolved(presets, parent)
        for key in merged:
            merged[key].update(inherited.get(key, {}))
    for key in merged:
        merged[key].update(preset.get(key, {}))
    return merged


def main():
    what, name = sys.argv[1], sys.argv[2]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "CMakePresets.json")
    with open(path, encoding="utf-8") as f:
        presets = {p["name"]: p for p in json.load(f)["testPresets"]}
    preset = resolved(presets, name)
    if what == "arguments":
        include = preset["filter"].get("include", {}).get("name")
        exclude = preset["filter"].get("exclude", {}).get("name")
        if include:
            print("-R", include, sep="\n")
        if exclude:
            print("-E", exclude, sep="\n")
        if preset["output"].get("outputOnFailure"):
            print("--output-on-failure")
    elif what == "environment":
        for key, value in preset["environment"].items():
            if value is not None:
                print(f"{key}={value}")
    else:
        sys.exit(f"test_preset.py: no such question: {what}")


if __name__ == "__main__":
    main()
