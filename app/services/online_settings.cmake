# Settings of the online services: the update service, the identity project and Google sign-in
# client, and the two usage-event collectors. Each is empty by default, which switches that
# service off for the build.
set(ORVELXR_UPDATE_SERVICE_URL "" CACHE STRING "Address of the update service (its feed is /api/appcast below it)")
set(ORVELXR_DOWNLOAD_PAGE "" CACHE STRING "Page where a system-installed OrvelXR is downloaded by hand")
set(ORVELXR_FIREBASE_API_KEY "" CACHE STRING "Web API key of the identity project; empty turns sign-in off")
set(ORVELXR_FIREBASE_APP_ID "" CACHE STRING "App id of the identity project")
set(ORVELXR_FIREBASE_SENDER_ID "" CACHE STRING "Messaging sender id of the identity project")
set(ORVELXR_FIREBASE_PROJECT_ID "" CACHE STRING "Project id of the identity project")
set(ORVELXR_FIREBASE_STORAGE_BUCKET "" CACHE STRING "Storage bucket of the identity project")
set(ORVELXR_GOOGLE_OAUTH_CLIENT_ID "" CACHE STRING "Desktop OAuth client id for Google sign-in; empty turns it off")
set(ORVELXR_GOOGLE_OAUTH_CLIENT_SECRET "" CACHE STRING "Desktop OAuth client secret for Google sign-in")
set(ORVELXR_GA_MEASUREMENT_ID "" CACHE STRING "Measurement id of the web analytics stream; empty turns it off")
set(ORVELXR_GA_API_SECRET "" CACHE STRING "Measurement-protocol API secret; empty turns it off")
set(ORVELXR_APTABASE_APP_KEY "" CACHE STRING "App key of the product-analytics service; empty turns it off")

set(ORVELXR_POLY_HAVEN_API "https://api.polyhaven.com" CACHE STRING "Base address of Poly Haven's asset API")
set(ORVELXR_POLY_HAVEN_SITE "https://polyhaven.com" CACHE STRING "Poly Haven's web site")

set_property(SOURCE services/poly_haven_service.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  ORVELXR_POLY_HAVEN_API="${ORVELXR_POLY_HAVEN_API}"
  ORVELXR_POLY_HAVEN_SITE="${ORVELXR_POLY_HAVEN_SITE}")
set_property(SOURCE services/update/update_settings.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  ORVELXR_UPDATE_SERVICE_URL="${ORVELXR_UPDATE_SERVICE_URL}"
  ORVELXR_DOWNLOAD_PAGE="${ORVELXR_DOWNLOAD_PAGE}")
set_property(SOURCE services/auth/auth_settings.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  ORVELXR_FIREBASE_API_KEY="${ORVELXR_FIREBASE_API_KEY}"
  ORVELXR_FIREBASE_APP_ID="${ORVELXR_FIREBASE_APP_ID}"
  ORVELXR_FIREBASE_SENDER_ID="${ORVELXR_FIREBASE_SENDER_ID}"
  ORVELXR_FIREBASE_PROJECT_ID="${ORVELXR_FIREBASE_PROJECT_ID}"
  ORVELXR_FIREBASE_STORAGE_BUCKET="${ORVELXR_FIREBASE_STORAGE_BUCKET}"
  ORVELXR_GOOGLE_OAUTH_CLIENT_ID="${ORVELXR_GOOGLE_OAUTH_CLIENT_ID}"
  ORVELXR_GOOGLE_OAUTH_CLIENT_SECRET="${ORVELXR_GOOGLE_OAUTH_CLIENT_SECRET}")
set_property(SOURCE services/analytics/analytics_settings.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  ORVELXR_GA_MEASUREMENT_ID="${ORVELXR_GA_MEASUREMENT_ID}"
  ORVELXR_GA_API_SECRET="${ORVELXR_GA_API_SECRET}"
  ORVELXR_APTABASE_APP_KEY="${ORVELXR_APTABASE_APP_KEY}")

find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(app PUBLIC OpenSSL::Crypto confined_archive)

# The release list of the VRto3D SteamVR driver that game mode installs.
set(ORVELXR_VRTO3D_RELEASES_URL "https://api.github.com/repos/oneup03/VRto3D/releases" CACHE STRING
  "Release list of the VRto3D driver's public repository")
set_property(SOURCE features/game_mode/vrto3d_releases.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  ORVELXR_VRTO3D_RELEASES_URL="${ORVELXR_VRTO3D_RELEASES_URL}")

# Where the renderer's browser-engine runtime is downloaded from, with the archive's size and
# SHA-256; without a host nothing is downloaded, without a SHA-256 a download is refused.
set(ORVELXR_WEB_ENGINE_HOST "" CACHE STRING "Download host of the Orvel Web Engine archive")
set(ORVELXR_WEB_ENGINE_SHA256 "" CACHE STRING "SHA-256 (hex) of the Orvel Web Engine archive")
set(ORVELXR_WEB_ENGINE_SIZE "" CACHE STRING "Size in bytes of the Orvel Web Engine archive")
set_property(SOURCE services/web_engine/cef_target.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  ORVELXR_WEB_ENGINE_HOST="${ORVELXR_WEB_ENGINE_HOST}"
  ORVELXR_WEB_ENGINE_SHA256="${ORVELXR_WEB_ENGINE_SHA256}"
  ORVELXR_WEB_ENGINE_SIZE="${ORVELXR_WEB_ENGINE_SIZE}")
