#!/usr/bin/env python3
"""A FAT32 image (no partition table) with one folder DCIM holding COUNT small files.

Made by writing the entries straight into a volume that mkfs.fat formatted: copying 20,000
files in with mtools takes minutes, as it looks the name up in the whole folder each time.

usage: fat32_folder_image.py IMAGE COUNT
"""
import os
import struct
import subprocess
import sys

image, count = sys.argv[1], int(sys.argv[2])
sectors = 262144  # 128 MiB
if os.path.exists(image):
    os.remove(image)
subprocess.run(["mkfs.fat", "-F", "32", "-s", "1", "-C", image, str(sectors // 2)],
               check=True, stdout=subprocess.DEVNULL)

with open(image, "r+b") as f:
    boot = f.read(512)
    spc = boot[13]
    reserved, = struct.unpack_from("<H", boot, 14)
    fats = boot[16]
    fat_sectors, = struct.unpack_from("<I", boot, 36)
    root_cluster, = struct.unpack_from("<I", boot, 44)
    data_start = reserved + fats * fat_sectors
    cluster_bytes = spc * 512

    def cluster_offset(cluster):
        return (data_start + (cluster - 2) * spc) * 512

    fat = {}
    next_cluster = root_cluster + 1

    def allocate(n):
        global next_cluster
        first = next_cluster
        for c in range(first, first + n):
            fat[c] = c + 1 if c + 1 < first + n else 0x0FFFFFFF
        next_cluster += n
        return first

    def entry(name83, attr, cluster, size):
        date = ((2009 - 1980) << 9) | (3 << 5) | 7
        time = (9 << 11) | (5 << 5)
        return struct.pack("<11sBBBHHHHHHHI", name83, attr, 0, 0, time, date, date,
                           cluster >> 16, time, date, cluster & 0xFFFF, size)

    dir_clusters = -(-((count + 2) * 32) // cluster_bytes)
    dcim = allocate(dir_clusters)
    f.seek(cluster_offset(root_cluster))
    f.write(entry(b"DCIM       ", 0x10, dcim, 0))

    entries = [entry(b".          ", 0x10, dcim, 0), entry(b"..         ", 0x10, 0, 0)]
    payload = b"x" * 100
    for i in range(count):
        cluster = allocate(1)
        f.seek(cluster_offset(cluster))
        f.write(payload)
        entries.append(entry(b"IMG%05d" % i + b"JPG", 0x20, cluster, len(payload)))
    directory = b"".join(entries)
    for n in range(dir_clusters):
        f.seek(cluster_offset(dcim + n))
        f.write(directory[n * cluster_bytes:(n + 1) * cluster_bytes])

    for copy in range(fats):
        base = (reserved + copy * fat_sectors) * 512
        for cluster, value in fat.items():
            f.seek(base + cluster * 4)
            f.write(struct.pack("<I", value))
