#pragma once

#include <exception>
#include <utility>

// Runs block and then closing, whether block returns or throws. When block
// throws, closing still runs and block's failure is the one passed on: it is
// what the user needs to see, not a follow-up failure of the clean-up.
template <class Block, class Closing> void RunWithClosingStep(Block&& block, Closing&& closing)
{
    try {
        std::forward<Block>(block)();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            closing();
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
    std::forward<Closing>(closing)();
}
