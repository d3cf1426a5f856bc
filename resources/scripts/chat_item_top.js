function usertop() {
  let elem = document.querySelector('div[data-random="USERUID-0-unTimeout"]');
  if (elem === null) {
  return (0);
} else {
  elem.scrollIntoView({block: 'nearest'});
  let rect = elem.getBoundingClientRect();
  elem.setAttribute('usertop', rect.top);
  return (rect.top);
}
}
usertop()