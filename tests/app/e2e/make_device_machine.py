"""Writes a machine fixture with a large device tree: about 2,000 device
nodes under PCI buses and USB hubs, every resource type in configurations of
every type, devices with problems, and the Enum, driver, class, co-installer
and service keys the device collection reads. The rest of the machine is that
of full_machine.json.

    python3 make_device_machine.py <out.json> [<USB controllers per bus>]

Resource data is laid out as the Configuration Manager delivers it to a
64-bit program: the structures of the Windows headers for x86_64, which are
byte-packed (the sizes are checked below).
"""
import json
import os
import struct
import sys

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fixtures")

# Per resource type: the descriptor header and the range, as struct formats,
# with the sizes the headers give them.
LAYOUTS = {
    "MEM": ("<IIQQII", 32, "<QIQQII", 36),          # MEM_DES, MEM_RANGE
    "IO": ("<IIQQI", 28, "<QIQQIQ", 40),            # IO_DES, IO_RANGE
    "DMA": ("<IIII", 16, "<III", 12),               # DMA_DES, DMA_RANGE
    "IRQ": ("<IIIIQ", 24, "<III", 12),              # IRQ_DES_64, IRQ_RANGE
    "BUSNUMBER": ("<IIIII", 20, "<IIII", 16),       # BUSNUMBER_DES, BUSNUMBER_RANGE
    "MEMLARGE": ("<IIQQII", 32, "<QQQQII", 40),     # MEM_LARGE_DES, MEM_LARGE_RANGE
    "DEVICEPRIVATE": ("<IIIIII", 24, "<III", 12),   # DEVPRIVATE_DES, DEVPRIVATE_RANGE
}
for _header, _header_size, _range, _range_size in LAYOUTS.values():
    assert struct.calcsize(_header) == _header_size and struct.calcsize(_range) == _range_size
CS_HEADER = "<IIII16s"  # CS_DES up to its signature, which follows at byte 32
assert struct.calcsize(CS_HEADER) == 32

GUID_SUFFIX = "-E325-11CE-BFC1-08002BE10318}"
# Setup classes: GUID, name, description, service and its image path (None:
# the service key has no ImagePath), characteristics (None: no class value).
# No display adapters: under Wine the display driver owns the Display class's
# keys and rewrites them when its desktop starts.
CLASSES = [
    ("{4D36E972" + GUID_SUFFIX, "Net", "Network adapters",
     "gennet", "system32\\DRIVERS\\gennet.sys", 0x84),
    ("{4D36E97B" + GUID_SUFFIX, "SCSIAdapter", "Storage controllers",
     "genscsi", "\\SystemRoot\\System32\\drivers\\genscsi.sys", None),
    ("{4D36E96A" + GUID_SUFFIX, "hdc", "IDE ATA/ATAPI controllers",
     "genata", "%SystemRoot%\\system32\\drivers\\genata.sys", 0x100),
    ("{36FC9E60-C465-11CF-8056-444553540000}", "USB", "Universal Serial Bus controllers",
     "genusb", None, None),
    ("{4D36E978" + GUID_SUFFIX, "Ports", "Ports (COM & LPT)",
     "genport", "System32\\Drivers\\genport.sys", 0x1),
    ("{4D36E96C" + GUID_SUFFIX, "MEDIA", "Sound, video and game controllers",
     "genaudio", "system32\\drivers\\genaudio.sys", None),
    ("{4D36E97D" + GUID_SUFFIX, "System", "System devices",
     "gensys", "system32\\DRIVERS\\gensys.sys", 0x4),
    ("{4D36E967" + GUID_SUFFIX, "DiskDrive", "Disk drives",
     "gendisk", "system32\\DRIVERS\\gendisk.sys", None),
]
USB, SYSTEM = 3, 6
PROBLEMS = [1, 10, 22, 28, 31, 43, 3, 12, 14, 18, 19, 24]
MAKERS = ["Intel", "Realtek", "NVIDIA", "Standard system devices", "Générique"]


def descriptor(kind, n, requirements):
    """One descriptor's data: a header, then `n` ranges for a requirement
    list or one cleared range for an assignment."""
    if kind == "CLASSSPECIFIC":
        signature, legacy = bytes(range(n + 3)), b"legacy%d" % n
        guid = bytes.fromhex("A5DCBF1030656BD5B45C70A8B0DF6D73")
        return struct.pack(CS_HEADER, len(signature), len(signature), len(legacy), 0, guid) + signature + legacy
    header, _, range_format, range_size = LAYOUTS[kind]
    count, base = (n, 0) if requirements else (0, 0x1000 * (n + 1))
    # Each header starts with its count of ranges and their size (its "type").
    fields = (count, range_size) + {
        "MEM": (base + 0xF0000000, base + 0xF0000FFF, 0x1, 0),
        "IO": (base + 0xE000, base + 0xE01F, 0x1),
        "DMA": (0x2, n % 8),
        "IRQ": (0x1, 16 + n % 8, 0xFFFFFFFFFFFFFFFF),
        "BUSNUMBER": (0, n, n),
        "MEMLARGE": (base + 0x4000000000, base + 0x4000FFFFFF, 0x1, 0),
        "DEVICEPRIVATE": (n, n + 1, n + 2, 0),
    }[kind]
    ranges = {
        "MEM": lambda i: (0xFFFFF000, 0x1000 << i, 0xF0000000, 0xFEFFFFFF, 0x1, 0),
        "IO": lambda i: (0xFFF8, 8 << i, 0x1000, 0xFFFF, 0x1, 0),
        "DMA": lambda i: (i, i, 0),
        "IRQ": lambda i: (i + 3, i + 15, 0x1),
        "BUSNUMBER": lambda i: (0, 255, i + 1, 0),
        "MEMLARGE": lambda i: (0xFFFFFFFF00000000, 0x100000000 << i, 0x4000000000, 0xFFFFFFFFFF, 0x1, 0),
        "DEVICEPRIVATE": lambda i: (i, i * 2, i * 3),
    }[kind]
    data = struct.pack(header, *fields)
    if not requirements:
        return data + bytes(range_size)
    return data + b"".join(struct.pack(range_format, *ranges(i)) for i in range(n))


def resource(kind, n, requirements):
    return {"type": kind, "hex": descriptor(kind, n, requirements).hex()}


def configurations(i):
    """Configurations of every type across the devices, every resource type
    among them, and descriptors that are dropped (unreadable, empty)."""
    confs = [{"type": "ALLOC", "priority": 1, "resources": [
        resource("IRQ", i % 5, False), resource("MEM", i % 3, False), resource("IO", i % 4, False)]}]
    if i % 3 == 0:
        confs.append({"type": "BASIC", "priority": 0x3000, "resources": [
            resource("IRQ", 2, True), resource("MEM", 1 + i % 3, True), resource("DMA", 2, True)]})
        confs.append({"type": "BASIC", "priority": 0x7FFF, "resources": [resource("IO", 3, True)]})
    if i % 4 == 1:
        confs.append({"type": "BOOT", "priority": 1, "resources": [
            resource("BUSNUMBER", i % 6, False), resource("MEMLARGE", 1, False)]})
    if i % 5 == 2:
        confs.append({"type": "FILTERED", "resources": [resource("MEMLARGE", 2, True), resource("IRQ", 1, True)]})
    if i % 7 == 3:
        confs.append({"type": "FORCED", "priority": 0, "resources": [
            resource("DMA", i % 8, False), {"type": "MEM", "unreadableSize": 68}, {"type": "IO", "hex": ""}]})
    if i % 11 == 4:
        confs.append({"type": "OVERRIDE", "resources": [
            resource("DEVICEPRIVATE", 2, True), resource("CLASSSPECIFIC", i % 9, True),
            {"type": 8, "hex": "%08x" % i}]})
    if i % 13 == 5:
        confs.append({"type": "ALLOC", "priority": 2, "resources": [{"type": "IRQ", "unreadableSize": 36}]})
    return confs


class DeviceMachine:
    """Adds devices to a machine: each with its properties, configurations,
    Enum and driver keys, and for some a driver package of the setup library."""

    def __init__(self, base):
        self.registry, self.count, self.problems = base["registry"], 0, 0
        self.driver_numbers, self.drivers = {}, []

    def key(self, path, *values):
        self.registry.setdefault(path, {"values": []})["values"].extend(values)

    def device(self, instance_id, kind, description, location, enumerator, address):
        i, self.count = self.count, self.count + 1
        guid, name, _, service = CLASSES[kind][:4]
        number = self.driver_numbers.get(guid, 0)
        self.driver_numbers[guid] = number + 1
        driver = "%s\\%04d" % (guid, number)
        props = {"DEVICEDESC": description, "MFG": MAKERS[i % len(MAKERS)], "LOCATION_INFORMATION": location,
                 "ENUMERATOR_NAME": enumerator, "ADDRESS": address, "CLASSGUID": guid, "DRIVER": driver,
                 "SERVICE": service, "PHYSICAL_DEVICE_OBJECT_NAME": "\\Device\\%08x" % (0x60 + i)}
        if i % 4 == 0:
            props["FRIENDLYNAME"] = "%s #%d" % (description, i)
        if i % 6 == 0:
            props["UI_NUMBER"] = i % 32
        if i % 7 == 0:
            props["CHARACTERISTICS"] = 0x100
        props["CAPABILITIES"] = 0x84 if i % 2 else {"type": 3, "hex": "%08x" % (0x60000000 + i)}
        node = {"id": instance_id, "properties": props, "configurations": configurations(i)}
        if i % 157 == 77 and self.problems < len(PROBLEMS):
            node["status"], node["problem"] = 0x0180400A, PROBLEMS[self.problems]
            self.problems += 1
        if i == 999:
            node["noStatus"] = True
        enum = "SYSTEM\\CurrentControlSet\\Enum\\" + instance_id
        self.key(enum, {"name": "HardwareID", "type": "REG_MULTI_SZ",
                        "data": [instance_id.rsplit("\\", 1)[0], enumerator]},
                 {"name": "CompatibleIDs", "type": "REG_MULTI_SZ", "data": ["%s\\CC_%04X" % (enumerator, i)]})
        if i % 9 == 0:
            self.key(enum, {"name": "UpperFilters", "type": "REG_MULTI_SZ", "data": ["genfilter"]},
                     {"name": "LowerFilters", "type": "REG_MULTI_SZ", "data": []})
        if i % 10 == 0:
            self.key(enum + "\\Control", {"name": "DeviceReference", "type": "REG_DWORD" if i % 20 else "REG_BINARY",
                                          **({"data": 0x8000 + i} if i % 20 else {"hex": "01 02 03 04"})})
        inf, maker = "oem%d.inf" % (i % 40), MAKERS[i % len(MAKERS)]
        if i % 25 == 0:  # a driver package of the setup library for some
            self.drivers.append({"inf": inf, "description": description, "manufacturer": maker,
                                 "provider": maker, "files": ["C:\\WINDOWS\\system32\\DRIVERS\\gen%d.sys" % i,
                                                              "C:\\WINDOWS\\system32\\gen%dres.dll" % i]})
        values = [{"name": "DriverDesc", "type": "REG_SZ", "data": description},
                  {"name": "ProviderName", "type": "REG_SZ", "data": maker},
                  {"name": "InfPath", "type": "REG_SZ", "data": inf},
                  {"name": "InfSection", "type": "REG_SZ", "data": "%s_Inst" % name}]
        if i % 2:
            values.append({"name": "InfSectionExt", "type": "REG_SZ", "data": ".NTamd64"})
        if i % 8 == 0:
            values += [{"name": "CoInstallers32", "type": "REG_MULTI_SZ", "data": ["gencoins.dll,CoInstaller"]},
                       {"name": "EnumPropPages32", "type": "REG_SZ", "data": "genprop.dll,PropPageProvider"},
                       {"name": "Installer32", "type": "REG_EXPAND_SZ", "data": "%SystemRoot%\\system32\\geninst.dll"}]
        self.key("SYSTEM\\CurrentControlSet\\Control\\Class\\" + driver, *values)
        return node


def pci_bus(gen, b, usb_controllers):
    """PCI bus `b` with 40 devices; the first are USB controllers, each with a
    root hub and 19 devices on it."""
    bus = gen.device("ACPI\\PNP0A03\\%d" % b, SYSTEM, "PCI bus", "PCI bus %d" % b, "ACPI", b)
    bus["children"] = []
    for d in range(40):
        kind = [0, 1, 2, 4, 5, 6][d % 6] if d >= usb_controllers else USB
        instance_id = "PCI\\VEN_%04X&DEV_%04X&SUBSYS_00000000&REV_01\\3&2411E6FE&%d&%02X" % (0x8086 + kind, d, b, d * 8)
        pci = gen.device(instance_id, kind, "Generated %s device %d.%d" % (CLASSES[kind][1], b, d),
                         "PCI bus %d, device %d, function 0" % (b, d), "PCI", d << 16)
        bus["children"].append(pci)
        if kind == USB:
            hub = gen.device("USB\\ROOT_HUB20\\4&%X&%d" % (b * 64 + d, d), USB, "USB Root Hub", "", "USB", 0)
            hub["children"] = [
                gen.device("USB\\VID_%04X&PID_%04X\\%d&%d&%04d" % (0x1000 + p, 0x2000 + b, b, d, p), [7, 5, 4][p % 3],
                           "Gerät für Messungen %d" % p if p % 17 == 0 else "Generated USB device %d" % p,
                           "Port_#%04d.Hub_#%04d" % (p + 1, b * 2 + d + 1), "USB", p + 1)
                for p in range(19)]
            pci["children"] = [hub]
    return bus


def setup_classes(gen, machine):
    """Class keys, co-installers, services and class properties."""
    for guid, name, description, service, image, _ in CLASSES:
        values = [{"type": "REG_SZ", "data": description}]
        if name in ("Net", "USB", "MEDIA"):
            values += [{"name": "EnumPropPages32", "type": "REG_SZ", "data": "%sprop.dll,ClassPages" % name},
                       {"name": "Installer32", "type": "REG_SZ", "data": "%sci.dll,ClassInstall" % name},
                       {"name": "TroubleShooter-0", "type": "REG_SZ", "data": "%s.chm" % name},
                       {"name": "UpperFilters", "type": "REG_MULTI_SZ", "data": ["%supper" % name]},
                       {"name": "LowerFilters", "type": "REG_MULTI_SZ", "data": ["%slower" % name, "second"]}]
        gen.key("SYSTEM\\CurrentControlSet\\Control\\Class\\" + guid, *values)
        if name in ("Net", "Ports"):
            gen.key("SYSTEM\\CurrentControlSet\\Control\\CoDeviceInstallers",
                    {"name": guid, "type": "REG_MULTI_SZ", "data": ["%sco.dll,CoInstaller" % name]})
        machine["services"][service] = {"type": "KERNEL_DRIVER", "startType": "DEMAND_START"}
        if image:
            machine["services"][service]["imagePath"] = image
    # One class without a name or characteristics of the setup library's.
    return {guid: {"name": name, **({"characteristics": c} if c is not None else {})}
            for guid, name, _, _, _, c in CLASSES if name != "DiskDrive"}


def device_machine(usb_controllers=8):
    with open(os.path.join(FIXTURES, "full_machine.json")) as f:
        machine = json.load(f)
    # The base machine's device keys go with its devices.
    machine["registry"] = {k: v for k, v in machine["registry"].items() if "\\Class\\" not in k and "E1000" not in k}
    gen = DeviceMachine(machine)
    root = {"id": "HTREE\\ROOT\\0", "children": [pci_bus(gen, b, usb_controllers) for b in range(10)]}
    # One more: an instance ID too long for the program's 200-byte buffer.
    root["children"].append(gen.device("ROOT\\GENERATED\\" + "X" * 190, SYSTEM, "A device with a long ID", "",
                                       "ROOT", 0))
    classes = setup_classes(gen, machine)
    machine["devices"] = {"version": 0x0501, "globalState": 0x1, "root": root, "classes": classes,
                          "drivers": gen.drivers}
    return machine


def problem_devices(machine):
    """(instance ID, problem) of every device with a problem, in pre-order."""
    out, todo = [], [machine["devices"]["root"]]
    while todo:
        node = todo.pop()
        if node.get("problem"):
            out.append((node["id"], node["problem"]))
        todo.extend(reversed(node.get("children", [])))
    return out


def main():
    machine = device_machine(*(int(a) for a in sys.argv[2:3]))
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        json.dump(machine, out, ensure_ascii=False)


if __name__ == "__main__":
    main()
