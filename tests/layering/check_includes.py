"""Every quoted #include and every forward declaration of a class in src/ and app/ follows the layering
of cmake/Layers.txt: a folder's files include, and declare the classes of, only their own folder and
the folders below it. Exits non-zero and names each include or declaration that crosses a layer, each
include of a file that is not found, and each file in a folder that the table does not place."""

import pathlib
import re
import sys

# The layer table that the build reads too.
LAYERS = "cmake/Layers.txt"

# Where a quoted include is looked for after the including file's own folder: the build's include
# folders.
INCLUDE_ROOTS = ["src", "app"]
CHECKED = ["src", "app"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
# "class Name;" or "struct Name;", templates included: a name used without its definition.
FORWARD = re.compile(r"^\s*(?:template\s*<[^;{]*>\s*)?(?:class|struct)\s+(\w+)\s*;", re.MULTILINE)
# "class Name {", "class Name final : public Base {" and the like: where a class is defined.
DEFINITION = re.compile(r"^\s*(?:template\s*<[^;{]*>\s*)?(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)"
                        r"(?:\s+final)?\s*(?::[^;{]*)?\{", re.MULTILINE)


def layers(root):
    """From the layer table: folder -> the folders it stands directly on."""
    table = {}
    for line in (root / LAYERS).read_text(encoding="utf-8").splitlines():
        fields = line.split()
        if fields and not fields[0].startswith("#"):
            table[fields[0]] = fields[2:]
    return table


def allowed_below(table, folder):
    """The folders a file in folder may include from, itself among them."""
    seen, pending = set(), [folder]
    while pending:
        current = pending.pop()
        if current not in seen:
            seen.add(current)
            pending.extend(table.get(current, []))
    return seen


def resolve(root, source, name):
    for base in [source.parent, *(root / r for r in INCLUDE_ROOTS)]:
        candidate = base / name
        if candidate.is_file():
            return candidate.resolve()
    return None


def sources(root):
    for top in CHECKED:
        for source in sorted((root / top).rglob("*")):
            if source.suffix in (".h", ".cpp") and source.is_file():
                yield source


def definitions(root):
    """Class name -> the folders that define a class of that name."""
    defined = {}
    for source in sources(root):
        folder = source.parent.relative_to(root).as_posix()
        for name in DEFINITION.findall(source.read_text(encoding="utf-8")):
            defined.setdefault(name, set()).add(folder)
    return defined


def findings(root):
    root = root.resolve()
    table = layers(root)
    defined = definitions(root)
    problems = []
    for source in sources(root):
        folder = source.parent.relative_to(root).as_posix()
        where = source.relative_to(root).as_posix()
        if folder not in table:
            problems.append(f"{where}: the folder {folder} has no place in the layering")
            continue
        allowed = allowed_below(table, folder)
        text = source.read_text(encoding="utf-8")
        for name in FORWARD.findall(text):
            # A name defined in no checked folder belongs to an outside library.
            homes = defined.get(name, set())
            if homes and not homes & allowed:
                problems.append(f"{where}: declares class {name} of {', '.join(sorted(homes))}, "
                                f"which {folder} does not stand on")
        for name in INCLUDE.findall(text):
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
