// A stand-in for the particle tracker in tests of the life-time loop. It
// reads the deck and the start particles and gives every particle a fate
// from its ID, so that a test knows each batch's balance: particles carried
// over from the batch before are trapped; of the new ones ID mod 4 = 0 leave
// through the outlet, 1 run out of time and the others are trapped in front
// of the solid at z 11.5 um. Time-outs stop at z 5.5 um.

#include "core/settings/SettingsMap.h"
#include "modules/particles/ParticleFile.h"
#include "modules/particles/ParticleRecord.h"
#include "modules/particles/ParticleSimulationInput.h"

#include <QString>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    using namespace tessaro;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s deck\n", argv[0]);
        return 1;
    }
    try {
        SettingsMap deck;
        if (!deck.readFile(QString::fromLocal8Bit(argv[1]))) {
            std::fprintf(stderr, "cannot read the deck %s\n", argv[1]);
            return 1;
        }
        ParticleSimulationInput options;
        options.read(deck);
        const bool normals = options.writeCollisionNormal;
        ParticleFile in(options.initialParticlesFileName);
        in.open(ParticleFile::readMode, normals);
        ParticleFile out(options.particlesFileName, options.distribution);
        out.open(ParticleFile::writeMode, normals);
        ParticleRecord p{};
        while (in.readParticle(p) == 1) {
            const bool carried = p.status == 0;
            const int fate = carried ? 2 : int(p.id % 4);
            if (fate == 0) {
                p.status = 8;
                p.position[2] = 19.5e-6;
            } else if (fate == 1) {
                p.status = 12;
                p.position[2] = 5.5e-6;
            } else {
                p.status = 32;
                p.position[2] = 11.5e-6;
            }
            p.time = options.maximalTime;
            out.writeParticle(p);
        }
        in.close();
        out.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
