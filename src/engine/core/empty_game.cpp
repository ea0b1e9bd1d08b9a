// Keeps the game library non-empty while the game has no components of its own.
namespace eng::detail {
int gameLibraryAnchor = 0;
}
