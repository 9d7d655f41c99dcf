/* The records and entry points of particle user-defined-function libraries.
 * This header is installed for UDF authors and is plain C: every record has
 * natural alignment on x86-64, and the sizes and offsets below are the
 * library interface, fixed by the asserts at the end. */
#ifndef TESSARO_PARTICLE_UDF_RECORDS_H
#define TESSARO_PARTICLE_UDF_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The particle at a contact, a pass-through test or its deposit (SI units). */
typedef struct ParticleRecordUDF
{
    double diameter;           /* 2 x radius, m */
    double collisionDiameter;  /* 2 x collision radius, m */
    double depositionDiameter; /* 2 x deposition radius, m */
    double density;
    double position[3];
    double velocity[3];
    int32_t collisions[16];    /* contacts with material ID 0 to 15 */
    int32_t multiplicity;
    int32_t status;            /* 32 and above: trapped */
} ParticleRecordUDF;

typedef struct CollisionRecordUDF
{
    double normal[3];          /* unit surface normal at the contact */
    int32_t materialID;        /* material touched */
} CollisionRecordUDF;

/* Returned by udf_collision. A status below 32 moves the particle on from
 * position with velocity; 32 or more traps it with that code. */
typedef struct CollisionResultUDF
{
    double position[3];
    double velocity[3];
    int32_t status;
} CollisionResultUDF;

typedef struct PassThroughRecordUDF
{
    int32_t materialID;
    double volumeFraction;     /* deposit volume fraction of the voxel */
    double collisionRadius;    /* of the particle, m */
    double earlierPoint[3];    /* the step's start */
    double laterPoint[3];      /* the step's end */
    double duration;           /* later time minus earlier time, s */
} PassThroughRecordUDF;

typedef struct MotionRecordUDF
{
    double radius;             /* m */
    double density;
    double mass;               /* 4/3 pi radius^3 density */
    double kinematicViscosity; /* of the fluid */
    double fluidDensity;
    double meanFreePath;       /* of the slip correction, m */
    double temperature;
} MotionRecordUDF;

/* Returned by udf_force. */
typedef struct ForceUDF
{
    double x;
    double y;
    double z;
} ForceUDF;

typedef struct DomainRecordUDF
{
    double voxelLength;        /* m */
    int32_t voxelCount[3];     /* nx, ny, nz */
    double origin[3];
} DomainRecordUDF;

/* Entry points, by exported name. */
typedef void (*UdfMessageFunction)(void);                            /* udf_entryMessage, udf_exitMessage */
typedef int32_t (*UdfParameterCountFunction)(void);                  /* udf_numberOfMaterialParameters */
typedef const char* (*UdfParameterNameFunction)(uint32_t index);     /* udf_nameOfMaterialParameters */
typedef CollisionResultUDF (*UdfCollisionFunction)(const ParticleRecordUDF* particle,
                                                   const CollisionRecordUDF* collision,
                                                   const double* parameters); /* udf_collision */
typedef double (*UdfPassThroughFunction)(const PassThroughRecordUDF* data,
                                         const double* parameters);  /* udf_passThrough */
typedef double (*UdfFrictionFunction)(const MotionRecordUDF* motion); /* udf_friction */
typedef double (*UdfDiffusivityFunction)(const MotionRecordUDF* motion,
                                         int32_t materialID);        /* udf_diffusivity */
typedef ForceUDF (*UdfForceFunction)(const MotionRecordUDF* motion); /* udf_force */
/* udf_enterParticle: deposit is the life-time run's float deposit field,
 * structure its 8-bit structure copy, both x fastest. The result is ignored. */
typedef void (*UdfEnterParticleFunction)(const ParticleRecordUDF* particle, const DomainRecordUDF* domain,
                                         void* deposit, void* structure);

#ifdef __cplusplus
}
#define TESSARO_UDF_STATIC_ASSERT(condition) static_assert(condition, #condition)
#else
#define TESSARO_UDF_STATIC_ASSERT(condition) _Static_assert(condition, #condition)
#endif

TESSARO_UDF_STATIC_ASSERT(sizeof(ParticleRecordUDF) == 152);
TESSARO_UDF_STATIC_ASSERT(offsetof(ParticleRecordUDF, collisionDiameter) == 8);
TESSARO_UDF_STATIC_ASSERT(offsetof(ParticleRecordUDF, depositionDiameter) == 16);
TESSARO_UDF_STATIC_ASSERT(offsetof(ParticleRecordUDF, density) == 24);
TESSARO_UDF_STATIC_ASSERT(offsetof(ParticleRecordUDF, position) == 32);
TESSARO_UDF_STATIC_ASSERT(offsetof(ParticleRecordUDF, velocity) == 56);
TESSARO_UDF_STATIC_ASSERT(offsetof(ParticleRecordUDF, collisions) == 80);
TESSARO_UDF_STATIC_ASSERT(offsetof(ParticleRecordUDF, multiplicity) == 144);
TESSARO_UDF_STATIC_ASSERT(offsetof(ParticleRecordUDF, status) == 148);
TESSARO_UDF_STATIC_ASSERT(sizeof(CollisionRecordUDF) == 32);
TESSARO_UDF_STATIC_ASSERT(offsetof(CollisionRecordUDF, materialID) == 24);
TESSARO_UDF_STATIC_ASSERT(sizeof(CollisionResultUDF) == 56);
TESSARO_UDF_STATIC_ASSERT(offsetof(CollisionResultUDF, velocity) == 24);
TESSARO_UDF_STATIC_ASSERT(offsetof(CollisionResultUDF, status) == 48);
TESSARO_UDF_STATIC_ASSERT(sizeof(PassThroughRecordUDF) == 80);
TESSARO_UDF_STATIC_ASSERT(offsetof(PassThroughRecordUDF, volumeFraction) == 8);
TESSARO_UDF_STATIC_ASSERT(offsetof(PassThroughRecordUDF, collisionRadius) == 16);
TESSARO_UDF_STATIC_ASSERT(offsetof(PassThroughRecordUDF, earlierPoint) == 24);
TESSARO_UDF_STATIC_ASSERT(offsetof(PassThroughRecordUDF, laterPoint) == 48);
TESSARO_UDF_STATIC_ASSERT(offsetof(PassThroughRecordUDF, duration) == 72);
TESSARO_UDF_STATIC_ASSERT(sizeof(MotionRecordUDF) == 56);
TESSARO_UDF_STATIC_ASSERT(offsetof(MotionRecordUDF, temperature) == 48);
TESSARO_UDF_STATIC_ASSERT(sizeof(ForceUDF) == 24);
TESSARO_UDF_STATIC_ASSERT(sizeof(DomainRecordUDF) == 48);
TESSARO_UDF_STATIC_ASSERT(offsetof(DomainRecordUDF, voxelCount) == 8);
TESSARO_UDF_STATIC_ASSERT(offsetof(DomainRecordUDF, origin) == 24);

#undef TESSARO_UDF_STATIC_ASSERT

#endif
