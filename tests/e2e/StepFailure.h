#pragma once
// How a step of input of the real-program tests that could not be made (the pointer never
// got there, the server never took a button, no window took the keyboard) ends the test:
// the failure is recorded at the test's line that made the step, with a picture of the
// screen beside the test program, and StepFailed is thrown. A test that went on would fail
// later, somewhere else, or not at all.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <source_location>
#include <stdexcept>
#include <string>

namespace desk
{
// Google Test reports it as the test's end and still runs the fixture's TearDown; the
// fixture's members then stop the program, the window manager and the server.
class StepFailed : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// "<file>-<line>" of a place in a test's source, for the names of pictures of the screen.
inline std::string PlaceName(const std::source_location& where)
{
    std::string file = where.file_name();
    file = file.substr(file.find_last_of('/') + 1);
    return file.substr(0, file.find('.')) + "-" + std::to_string(where.line());
}

// Fails the test at `where` saying `what`, keeps `screen` (taken over; null when none could
// be read) as <Suite>.<Test>-step-<file>-<line>.png in the working folder, and ends the test.
[[noreturn]] inline void EndTestAtStep(cairo_surface_t* screen, const std::string& what,
                                       const std::source_location& where)
{
    std::string kept;
    if (screen)
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string path = std::filesystem::current_path().string() + "/" +
                                 (test ? std::string(test->test_suite_name()) + "." + test->name() : "e2e") +
                                 "-step-" + PlaceName(where) + ".png";
        if (cairo_surface_write_to_png(screen, path.c_str()) == CAIRO_STATUS_SUCCESS)
            kept = " (screen kept in " + path + ")";
        cairo_surface_destroy(screen);
    }
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << what << kept;
    throw StepFailed("the test ended at the step that failed: " + what);
}
} // namespace desk
