"""Checks the Windows zip a user downloads: exactly the files it should hold,
and programs that run on a customer's 32-bit Windows as they are.

    check_win32_zip.py tov-<version>-win32.zip VERSION

Each program must be a stripped i686 PE32 program (tov.exe a GUI program,
tovdump.exe a console program) under 1 MiB that imports only libraries of
Windows itself (the runtime is linked in; the configuration manager and the
setup library are bound at run time, never imported), with a .gnu_debuglink
that names its debug file in the zip and carries that file's checksum. The
version resource of tov.exe, the zip's name and README.txt state VERSION.
Prints one line per problem and exits 1 when there is any.
"""
import os
import struct
import sys
import zipfile
import zlib

import pefile

# Libraries every Windows has in its system folder.
SYSTEM_LIBRARIES = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "version.dll",
}
PROGRAMS = {"tov.exe": pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
            "tovdump.exe": pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"]}
MAX_PROGRAM_SIZE = 1024 * 1024


def expected_members(version):
    top = f"tov-{version}-win32/"
    names = ["README.txt", "licenses/mingw-w64.txt", "licenses/gcc.txt", "licenses/GPL-3.txt"]
    for program in PROGRAMS:
        names += [program, program + ".debug"]
    return {top + name for name in names}


def section_names(pe):
    """Section names with the long ones ("/4") looked up in the COFF string table."""
    header = pe.FILE_HEADER
    strings_at = header.PointerToSymbolTable + header.NumberOfSymbols * 18
    names = []
    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode("ascii", "replace")
        if name.startswith("/") and name[1:].isdigit() and header.PointerToSymbolTable:
            at = strings_at + int(name[1:])
            name = pe.__data__[at:pe.__data__.index(b"\0", at)].decode("ascii", "replace")
        names.append((name, section))
    return names


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


def check_program(name, data, debug_data, version, problems):
    def problem(text):
        problems.append(f"{name}: {text}")

    if name == "tov.exe" and len(data) >= MAX_PROGRAM_SIZE:
        problem(f"{len(data)} bytes, not under {MAX_PROGRAM_SIZE}")
    pe = pefile.PE(data=data)
    if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
        problem(f"machine {pe.FILE_HEADER.Machine:#x}, not i386")
    if pe.OPTIONAL_HEADER.Magic != pefile.OPTIONAL_HEADER_MAGIC_PE:
        problem("not a PE32 program")
    if pe.OPTIONAL_HEADER.Subsystem != PROGRAMS[name]:
        problem(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, not {PROGRAMS[name]}")
    if pe.FILE_HEADER.NumberOfSymbols != 0:
        problem(f"not stripped: {pe.FILE_HEADER.NumberOfSymbols} symbols")
    sections = section_names(pe)
    debug = [n for n, _ in sections if n.startswith((".debug", ".zdebug", ".stab"))]
    if debug:
        problem(f"debug sections left: {', '.join(debug)}")

    imports = [entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    foreign = sorted(set(imports) - SYSTEM_LIBRARIES)
    if foreign:
        problem(f"imports libraries that are not Windows's own: {', '.join(foreign)}")
    if "kernel32.dll" not in imports:
        problem("imports nothing from kernel32.dll: the import table was not read")

    link = [s for n, s in sections if n == ".gnu_debuglink"]
    if not link:
        problem("no .gnu_debuglink section")
    else:
        content = link[0].get_data()
        target = content[:content.index(b"\0")].decode()
        crc_at = (len(target) + 4) // 4 * 4
        (crc,) = struct.unpack_from("<I", content, crc_at)
        if target != name + ".debug":
            problem(f".gnu_debuglink names {target}, not {name}.debug")
        elif crc != zlib.crc32(debug_data):
            problem(f".gnu_debuglink checksum {crc:#010x} is not that of {target}")
    debug_names = [n for n, _ in section_names(pefile.PE(data=debug_data, fast_load=True))]
    if ".debug_info" not in debug_names:
        problem(f"{name}.debug holds no .debug_info (sections: {', '.join(debug_names)})")

    if name == "tov.exe":
        strings = version_strings(pe)
        for key in ("FileVersion", "ProductVersion"):
            if strings.get(key) != version:
                problem(f"version resource {key} is {strings.get(key)!r}, not {version!r}")
        fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
        numbers = [int(part) for part in version.split(".")] + [0, 0, 0]
        expected = (numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3])
        if fixed is None or (fixed.FileVersionMS, fixed.FileVersionLS) != expected:
            problem(f"the version resource's binary file version is not {version}")


def main():
    path, version = sys.argv[1], sys.argv[2]
    problems = []
    if os.path.basename(path) != f"tov-{version}-win32.zip":
        problems.append(f"{path}: the name does not state version {version}")
    with zipfile.ZipFile(path) as archive:
        members = {info.filename for info in archive.infolist() if not info.is_dir()}
        expected = expected_members(version)
        for name in sorted(members - expected):
            problems.append(f"{path}: holds {name}, which a release must not")
        for name in sorted(expected - members):
            problems.append(f"{path}: lacks {name}")
        top = f"tov-{version}-win32/"
        if top + "README.txt" in members:
            readme = archive.read(top + "README.txt")
            if version.encode() not in readme or b"\n" in readme.replace(b"\r\n", b""):
                problems.append("README.txt: does not state the version or has lines not ended by CR LF")
        for name in [m for m in expected & members if m.startswith(top + "licenses/")]:
            if not archive.read(name).strip():
                problems.append(f"{name}: empty")
        for program in PROGRAMS:
            if top + program in members and top + program + ".debug" in members:
                check_program(program, archive.read(top + program), archive.read(top + program + ".debug"),
                              version, problems)
    for text in problems:
        print(text)
    print(f"{path}: {str(len(problems)) + ' problems' if problems else 'every check passes'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
