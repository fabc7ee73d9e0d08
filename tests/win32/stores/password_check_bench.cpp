// Prints what one password check costs at several iteration counts, to choose
// the count of new hashes: a check runs on the user-interface thread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "security/password_store.h"
#include "security/win32/cng_password_crypto.h"

int main(int argc, char** argv) {
    using fernshade::kPasswordHashBytes;
    // The first argument sets how many derivations each count is averaged over; std::max raises
    // zero, negative or unparsable text to 1, so the division below never divides by zero, and
    // with no argument 5 are timed.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    fernshade::CngPasswordCrypto crypto;
    // One salt of the program's salt length serves every count, since only the time of a
    // derivation is measured and not its result.
    std::optional<std::vector<std::uint8_t>> salt = crypto.randomBytes(fernshade::kPasswordSaltBytes);
    if (!salt) {
        std::puts("no random bytes from CNG");
        return 1;
    }
    // A line is marked whenever its count equals the program's own count, so a program count that
    // is also in the list gives two marked lines.
    for (std::uint32_t iterations : {10'000u, 50'000u, 100'000u, 200'000u, fernshade::kPasswordIterations}) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) {
            if (!crypto.deriveKey("a typical password", *salt, iterations, kPasswordHashBytes)) {
                std::puts("CNG failed to derive a key");
                return 1;
            }
        }
        // The total elapsed time is divided by the number of rounds: for example, 5 rounds taking
        // 400 ms print 80.0 ms per check.
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
        std::printf("%8u iterations: %8.1f ms per check%s\n", static_cast<unsigned>(iterations), ms,
                    iterations == fernshade::kPasswordIterations ? "  (the program's count)" : "");
    }
    return 0;
}
