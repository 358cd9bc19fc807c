# Everything that is fixed at build time. The C++ header and the page's module are both generated from here.

set(VELMORA_OFFICIAL_DOMAIN "velmora.example" CACHE STRING "The only domain the program talks to")
set(VELMORA_SUPPORT_ADDRESS "support@velmora.example" CACHE STRING "The support team's e-mail address")
set(VELMORA_IDENTIFIER "com.velmora.platform" CACHE STRING "Names the per-user folders and the desktop entry")
set(VELMORA_ACCOUNT_COMPONENT "com_velmora_portal" CACHE STRING "The cloud component that serves accounts")
set(VELMORA_PRODUCT_COMPONENT "com_velmora_products" CACHE STRING "The cloud component that serves products")
set(VELMORA_UPDATE_PUBLIC_KEY "" CACHE STRING "Ed25519 key that signs packages and installers, 64 hexadecimal digits")
set(VELMORA_UPDATE_KEY_IDS "velmora-update-key-01;velmora-release" CACHE STRING "The key ids an installer may name")
option(VELMORA_DEVELOPMENT "Offer the developer view" OFF)
option(VELMORA_WEBDRIVER "Let WebKitWebDriver drive the program" OFF)

# Without a real key the build folder gets a throw-away pair, which the local cloud and the tests sign with.
set(THROW_AWAY_SIGNING_KEY "${PROJECT_BINARY_DIR}/signing-key.pem")

function(velmora_throw_away_public_key result)
    find_program(OPENSSL openssl REQUIRED)
    if(NOT EXISTS "${THROW_AWAY_SIGNING_KEY}")
        execute_process(
            COMMAND ${OPENSSL} genpkey -algorithm ed25519 -out "${THROW_AWAY_SIGNING_KEY}"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
    set(public_key "${PROJECT_BINARY_DIR}/signing-key.pub.der")
    execute_process(
        COMMAND ${OPENSSL} pkey -in "${THROW_AWAY_SIGNING_KEY}" -pubout -outform DER -out "${public_key}"
        COMMAND_ERROR_IS_FATAL ANY)
    file(READ "${public_key}" digits OFFSET 12 HEX) # The 32 key bytes follow a fixed 12-byte header.
    set(${result} "${digits}" PARENT_SCOPE)
endfunction()

if(VELMORA_UPDATE_PUBLIC_KEY STREQUAL "")
    velmora_throw_away_public_key(UPDATE_PUBLIC_KEY_HEX)
else()
    string(TOLOWER "${VELMORA_UPDATE_PUBLIC_KEY}" UPDATE_PUBLIC_KEY_HEX)
endif()
string(REPEAT "[0-9a-f]" 64 key_pattern)
if(NOT UPDATE_PUBLIC_KEY_HEX MATCHES "^${key_pattern}$")
    message(FATAL_ERROR "VELMORA_UPDATE_PUBLIC_KEY must be 64 hexadecimal digits.")
endif()

string(REGEX REPLACE " *[;,] *" "\", \"" UPDATE_KEY_IDS "\"${VELMORA_UPDATE_KEY_IDS}\"")

set(GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
configure_file(config/build_settings.h.in "${GENERATED_DIR}/common/build_settings.h" @ONLY)
configure_file(config/build_settings.cpp.in "${GENERATED_DIR}/common/build_settings.cpp" @ONLY)
configure_file(config/build-settings.js.in "${GENERATED_DIR}/build-settings.js" @ONLY)
