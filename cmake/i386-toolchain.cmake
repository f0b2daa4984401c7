# zelkit's 32-bit check build: -m32 on this host. Its programs run directly
# where the kernel runs 32-bit programs (the 32-bit loader starts), else
# under qemu-i386.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
execute_process(COMMAND /lib/ld-linux.so.2 --version RESULT_VARIABLE I386_LOADER_RESULT OUTPUT_QUIET ERROR_QUIET)
if(NOT I386_LOADER_RESULT EQUAL 0)
  find_program(QEMU_I386 qemu-i386 REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_I386})
endif()
