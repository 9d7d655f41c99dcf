/*
 * Holds the spelling of the header keys in one place, so that the code writing a header and the
 * code reading it look up the same text. The values are part of the file format: changing one
 * makes existing files lose that entry for the reader. The members are plain character pointers,
 * so comparing two of them with == tests addresses, not text.
 */
#pragma once

namespace tessaro {

// The header key names of TUF containers. Per-image and per-array keys are
// written below the prefixes Image<i>: and Array<j>:.
struct TufKeys
{
    static constexpr const char* TufVersion = "TufVersion";
    static constexpr const char* HeaderLength = "HeaderLength";
    static constexpr const char* DateOfCreation = "DateOfCreation";
    static constexpr const char* TessaroEdition = "TessaroEdition";
    static constexpr const char* TessaroRevision = "TessaroRevision";
    static constexpr const char* TessaroPlatform = "TessaroPlatform";
    static constexpr const char* NameOfCreator = "NameOfCreator";
    static constexpr const char* StructureHash = "StructureHash";
    // The image writer puts these three together and takes the presence of Nx as the sign that the
    // grid is already recorded.
    static constexpr const char* Nx = "Nx";
    static constexpr const char* Ny = "Ny";
    static constexpr const char* Nz = "Nz";
    static constexpr const char* ComputationDirection = "ComputationDirection";
    static constexpr const char* FlowDirection = "FlowDirection";
    static constexpr const char* GradientDirection = "GradientDirection";
    static constexpr const char* LoadCase = "LoadCase";
    static constexpr const char* VoxelLength = "VoxelLength";
    static constexpr const char* BoundaryConditionX = "BoundaryConditionX";
    static constexpr const char* BoundaryConditionY = "BoundaryConditionY";
    static constexpr const char* BoundaryConditionZ = "BoundaryConditionZ";
    static constexpr const char* InletLengthX = "InletLengthX";
    static constexpr const char* InletLengthY = "InletLengthY";
    static constexpr const char* InletLengthZ = "InletLengthZ";
    static constexpr const char* OutletLengthX = "OutletLengthX";
    static constexpr const char* OutletLengthY = "OutletLengthY";
    static constexpr const char* OutletLengthZ = "OutletLengthZ";
    static constexpr const char* NumberOfTypes = "NumberOfTypes";
    // Raised by one for each image written, in step with the lists NamesOfImages and
    // EntriesOfImages.
    static constexpr const char* NumberOfImages = "NumberOfImages";
    static constexpr const char* NamesOfImages = "NamesOfImages";
    static constexpr const char* UnitsOfImages = "UnitsOfImages";
    static constexpr const char* EntriesOfImages = "EntriesOfImages";
    static constexpr const char* NumberOfArrays = "NumberOfArrays";
    static constexpr const char* NamesOfArrays = "NamesOfArrays";
    static constexpr const char* Info = "Info";
    // Not a key by itself: the image reader appends the index to form a prefix, so index 2 gives
    // Image2.
    static constexpr const char* Image = "Image";
    static constexpr const char* Array = "Array";
    // Lists the columns within one image, below its prefix, whereas NamesOfImages lists the images
    // of the whole file.
    static constexpr const char* Names = "Names";
    static constexpr const char* Types = "Types";
    static constexpr const char* Units = "Units";
    static constexpr const char* Grids = "Grids";
    // Holds "position" or "field"; for images, the reader takes a missing key as "position".
    static constexpr const char* Order = "Order";
    static constexpr const char* Meaning = "Meaning";
    // Optional for images: written only when a format was set.
    static constexpr const char* Format = "Format";
    static constexpr const char* ColumnNames = "ColumnNames";
    static constexpr const char* NumberOfColumns = "NumberOfColumns";
    static constexpr const char* NumberOfRows = "NumberOfRows";
};

}  // namespace tessaro
