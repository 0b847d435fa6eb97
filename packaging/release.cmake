# What a release of the client is: the version both programs report, the
# files a desktop needs beside the programs, and the Debian package.

# Both programs answer --version with the project's version.
target_compile_definitions(tovana PRIVATE TOVANA_VERSION="${PROJECT_VERSION}")
if(TARGET tovana-service)
    target_compile_definitions(tovana-service PRIVATE TOVANA_VERSION="${PROJECT_VERSION}")
endif()
