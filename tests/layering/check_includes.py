"""Every quoted #include in src/ and app/ follows the layering: a folder's files include only their own
folder and the folders below it. Exits non-zero and names each include that crosses a layer, names a
file that is not found, or sits in a folder that the table does not place."""

import pathlib
import re
import sys

# The folders each folder stands directly on; what those stand on is allowed too. Moving a folder
# means editing its name here. The backends implement the platform's interfaces; only the program
# (and the tests, which are not checked here) may reach them.
BACKENDS = ["src/backends/sim", "src/backends/desktop", "src/backends/desktop/gtk"]
STANDS_ON = {
    "app": ["src/client", *BACKENDS],
    "src/client": ["src/purchasing", "src/webview"],
    "src/purchasing": ["src/util", "src/storage", "src/engine/store"],
    "src/webview": ["src/util", "src/storage"],
    "src/util": ["src/numeric", "src/engine"],
    "src/storage": ["src/numeric", "src/engine"],
    "src/numeric": [],
    "src/engine/store": ["src/engine"],
    "src/engine": ["src/platform"],
    "src/platform": [],
    "src/backends/sim": ["src/engine/store"],
    "src/backends/desktop": ["src/engine/store"],
    "src/backends/desktop/gtk": ["src/backends/desktop"],
}
# Where a quoted include is looked for after the including file's own folder: the build's include
# folders.
INCLUDE_ROOTS = ["src", "app"]
CHECKED = ["src", "app"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def allowed_below(folder):
    """The folders a file in folder may include from, itself among them."""
    seen, pending = set(), [folder]
    while pending:
        current = pending.pop()
        if current not in seen:
            seen.add(current)
            pending.extend(STANDS_ON.get(current, []))
    return seen


def resolve(root, source, name):
    for base in [source.parent, *(root / r for r in INCLUDE_ROOTS)]:
        candidate = base / name
        if candidate.is_file():
            return candidate.resolve()
    return None


def findings(root):
    root = root.resolve()
    problems = []
    for top in CHECKED:
        for source in sorted((root / top).rglob("*")):
            if source.suffix not in (".h", ".cpp") or not source.is_file():
                continue
            folder = source.parent.relative_to(root).as_posix()
            where = source.relative_to(root).as_posix()
            if folder not in STANDS_ON:
                problems.append(f"{where}: the folder {folder} has no place in the layering")
                continue
            allowed = allowed_below(folder)
            for name in INCLUDE.findall(source.read_text(encoding="utf-8")):
                target = resolve(root, source, name)
                if target is None:
                    problems.append(f'{where}: "{name}" is not found')
                    continue
                target_folder = target.parent.relative_to(root).as_posix()
                if target_folder not in allowed:
                    problems.append(f'{where}: "{name}" reaches {target_folder}, which {folder} does not stand on')
    return problems


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2])
    problems = findings(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
