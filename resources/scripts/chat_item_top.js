function usertop() {
  let elem = document.querySelector('div[data-random="USERUID-0-unTimeout"]');
  if (elem === null) {
  return (0);
} else {
  elem.removeAttribute('usertop');
  let smooth = [];
  for (let box = elem.parentElement; box !== null; box = box.parentElement) {
    if (getComputedStyle(box).scrollBehavior === 'smooth') {
      smooth.push([box, box.style.getPropertyValue('scroll-behavior'), box.style.getPropertyPriority('scroll-behavior')]);
      box.style.setProperty('scroll-behavior', 'auto', 'important');
    }
  }
  elem.scrollIntoView({block: 'nearest'});
  for (let [box, value, priority] of smooth) {
    box.style.setProperty('scroll-behavior', value, priority);
  }
  let rect = elem.getBoundingClientRect();
  elem.setAttribute('usertop', rect.top);
  return (rect.top);
}
}
usertop()