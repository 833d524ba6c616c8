#pragma once
// Whole-raster passes are bound by memory bandwidth, which one core cannot use up on its own.
#include <algorithm>
#include <system_error>
#include <thread>

/// Runs work(begin, end) over [0, n): [0, mid) on a helper thread and [mid, n) on this one,
/// where mid is the middle rounded down to a multiple of `grain`. Below `minSplit` items, or
/// when no thread can be started, all of it runs here. Returns when both halves are done.
template <class Work>
void RunInTwoHalves(int n, int grain, int minSplit, Work&& work)
{
    const int mid = n >= minSplit && grain > 0 ? (n / 2) / grain * grain : 0;
    if (mid <= 0 || mid >= n) {
        work(0, n);
        return;
    }
    std::thread helper;
    try {
        helper = std::thread([&work, mid] { work(0, mid); });
    } catch (const std::system_error&) {
        work(0, n);
        return;
    }
    work(mid, n);
    helper.join();
}
