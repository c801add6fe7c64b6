#pragma once

class ProviderContainer;
class QWidget;

// How the product pages leave the router's stack by themselves (after a save, or when the user
// may not be there).
namespace RoutedPage {

// True while `page` is on the router's stack.
bool isOnStack(ProviderContainer& container, const QWidget* page);
// True while `page` is still shown: on the stack when there is a router, else while visible
// (a page hosted without one, as in a preview).
bool isShown(ProviderContainer& container, const QWidget* page);
// True while `page` is the page on top.
bool isTop(ProviderContainer& container, const QWidget* page);
// Closes `page`: popped when it is on top; when pages stand over it (an edit form over the
// detail page), popped as soon as it is on top again. The last page gives way to the home page.
// Nothing happens for a page that is not on the stack.
void close(ProviderContainer& container, QWidget* page);

}  // namespace RoutedPage
