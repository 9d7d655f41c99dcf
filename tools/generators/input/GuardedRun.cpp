#include "tools/generators/input/GuardedRun.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/errors/FatalError.h"

#include <new>
#include <stdexcept>
#include <string>

namespace tessaro {

int runGuarded(const char* programWord, const std::function<int()>& body)
{
    const std::string word(programWord);
    try {
        return body();
    } catch (const FatalError& e) {
        reportFatalError(e.what());
    } catch (const std::bad_alloc&) {
        reportFatalError(word + " error: not enough memory!\n");
    } catch (const std::exception& e) {
        reportFatalError(word + " error: " + e.what() + "\n");
    } catch (...) {
        reportFatalError(word + " error: unknown failure\n");
    }
    return 1;
}

}  // namespace tessaro
