#pragma once
// What assistive tools see of an option button. The view's option buttons leave their
// group's exclusivity to the model (Qt's would act before the model's click handler),
// and Qt then presents them as check boxes; this interface presents them as the radio
// buttons they are, checked or not, whose Toggle action is a click.
namespace rovozo::ui {

// Makes the interface above the one Qt creates for the view's option buttons (once per
// process; later calls do nothing).
void installOptionButtonAccessibility();

}  // namespace rovozo::ui
