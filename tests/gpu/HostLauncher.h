/*
 * Runs kernel bodies on the processor in place of a device launch. For each launch it visits every
 * block of the grid, and each of that block's e x e threads, calling K::run with the index a
 * device would give. Forward keeps the index order and Reverse reverses both blocks and threads.
 * Shuffled permutes the blocks once per launch and the threads anew for each block, from a seeded
 * generator, so runs repeat. RefusingLauncher fails every launch, so callers' error paths can be
 * tested.
 */
#ifndef HOSTLAUNCHER_H
#define HOSTLAUNCHER_H

#include <algorithm>
#include <random>
#include <vector>

#include "frame/GpuFrame.h"

enum class BlockOrder
{
    Forward,
    Reverse,
    Shuffled
};

// Runs the kernel bodies on the processor over the grid and block indices a
// device would use, block by block in the chosen order.
class HostLauncher
{
public:
    explicit HostLauncher(BlockOrder eOrder = BlockOrder::Forward, unsigned int nSeed = 7)
        : m_eOrder(eOrder)
        , m_cRandom(nSeed)
        , m_nLaunches(0)
        , m_nSyncs(0)
    {
    }

    template <class K, class P>
    bool launch(const LumoGrid& grid, const P& p)
    {
        ++m_nLaunches;
        std::vector<unsigned int> blocks(size_t(grid.gx) * grid.gy);
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            blocks[i] = (unsigned int)i;
        }
        // One block holds e x e threads, numbered row by row.
        std::vector<unsigned int> threads(size_t(grid.e) * grid.e);
        for (size_t i = 0; i < threads.size(); ++i)
        {
            threads[i] = (unsigned int)i;
        }
        if (m_eOrder == BlockOrder::Reverse)
        {
            std::reverse(blocks.begin(), blocks.end());
            std::reverse(threads.begin(), threads.end());
        }
        else if (m_eOrder == BlockOrder::Shuffled)
        {
            std::shuffle(blocks.begin(), blocks.end(), m_cRandom);
        }
        for (unsigned int b : blocks)
        {
            if (m_eOrder == BlockOrder::Shuffled)
            {
                std::shuffle(threads.begin(), threads.end(), m_cRandom);
            }
            for (unsigned int t : threads)
            {
                // Block (b % gx, b / gx) and thread (t % e, t / e); e.g. gx = 3, b = 7 gives block
                // (1, 2), and e = 4, t = 5 gives thread (1, 1). The last two entries are the block
                // size e x e.
                const LumoIdx idx = {b % grid.gx, b / grid.gx, t % unsigned(grid.e), t / unsigned(grid.e),
                                     unsigned(grid.e), unsigned(grid.e)};
                K::run(idx, p);
            }
        }
        return true;
    }

    // Launches run to completion before returning, so there is nothing to wait for; only the call
    // is counted.
    bool synchronize()
    {
        ++m_nSyncs;
        return true;
    }

    int launches() const
    {
        return m_nLaunches;
    }

private:
    BlockOrder m_eOrder;
    std::mt19937 m_cRandom;
    int m_nLaunches;
    int m_nSyncs;
};

// A launcher whose runtime refuses every launch.
class RefusingLauncher
{
public:
    template <class K, class P>
    bool launch(const LumoGrid&, const P&)
    {
        return false;
    }

    bool synchronize()
    {
        return true;
    }
};

#endif
