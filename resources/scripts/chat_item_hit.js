(function (x, y) {
  let elem = document.querySelector('div[data-random="USERUID-0-unTimeout"]');
  let hit = document.elementFromPoint(x, y);
  return elem !== null && hit !== null && elem.contains(hit);
})(CLICKX, CLICKY)