"""Stand-in for the conversion script of an installation, for the volume
import panel's tests only: the program ships no .txm reader.

The panel hands over TXMPath, the .txm file; the script must write the TRW
container <base name up to the first dot>_Converted.trw beside it. This
stand-in's ".txm" files are text: "fail" makes the conversion fail, anything
else gives NX NY NZ and the voxel length in metres, and the script writes a
container of that size holding 8-bit grey values.
"""
import os

Variables = {
    'NumberOfVariables': 1,
    'Variable1': {'Name': 'TXMPath', 'Type': 'filestring'},
}

with open(TXMPath, encoding='utf-8') as source:
    words = source.read().split()
if words[:1] == ['fail']:
    raise RuntimeError('cannot read ' + TXMPath)

nx, ny, nz = (int(word) for word in words[:3])
folder, name = os.path.split(os.path.abspath(TXMPath))
target = os.path.join(folder, name.split('.')[0] + '_Converted.trw')
header_length = 512
keys = (('TufVersion', 'TRW1'), ('HeaderLength', header_length), ('Nx', nx), ('Ny', ny), ('Nz', nz),
        ('VoxelLength', words[3]))
header = ''.join('%s %s\n' % key for key in keys).encode('ascii')
with open(target, 'wb') as out:
    # The header is padded with blanks to its length, its last byte a zero.
    out.write(header.ljust(header_length - 1, b' ') + b'\0')
    out.write(bytes(i % 256 for i in range(nx * ny * nz)))
