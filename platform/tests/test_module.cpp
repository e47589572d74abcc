// Loaded by the dynamic-library tests.
extern "C" int platform_test_answer() {
    return 42;
}
