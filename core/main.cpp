// The installer's entry point: start-up, then the wizard loop.
int main(int argc, char** argv) { return 0; }
