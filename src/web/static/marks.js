// The marks grid: one key per mark, arrow keys between cells, and each
// changed row saved at once with the form's CSRF token. Without this
// script the grid is a plain form that saves every row together.
(function () {
  'use strict';
  var form = document.getElementById('marks');
  if (!form || !window.fetch) return;
  var wrong = form.dataset.wrong;
  var blank = form.dataset.blank;
  var csrf = form.elements.csrf.value;
  var rows = Array.prototype.slice.call(form.querySelectorAll('tbody tr'));

  function cellsOf(row) {
    return Array.prototype.slice.call(row.querySelectorAll('input.cell'));
  }

  // Posts the marks of `row` as the grid holds them; when the teacher's
  // share of the server is full (429), sends them again after the wait it
  // names.
  function save(row, attempt) {
    attempt = attempt || 0;
    var index = row.dataset.row;
    var body = new URLSearchParams();
    body.append('csrf', csrf);
    body.append('ajax', '1');
    body.append(index, row.querySelector('input[type=hidden]').value);
    var absent = row.querySelector('input[type=checkbox]');
    if (absent.checked) body.append(index + '.a', '1');
    cellsOf(row).forEach(function (cell) {
      if (cell.value !== '') body.append(cell.name, cell.value);
    });
    row.classList.add('saving');
    fetch(form.action, {method: 'POST', body: body, credentials: 'same-origin'})
        .then(function (response) {
          if (response.status === 429 && attempt < 20) {
            var wait = parseInt(response.headers.get('Retry-After'), 10) || 1;
            setTimeout(function () { save(row, attempt + 1); }, wait * 1000);
            return;
          }
          return response.text().then(function (text) {
            row.classList.remove('saving');
            if (!response.ok) throw new Error(text);
            row.classList.remove('unsaved');
            row.querySelector('.score').textContent = text;
          });
        })
        .catch(function () {
          row.classList.remove('saving');
          row.classList.add('unsaved');
          row.querySelector('.score').textContent = '未保存';
        });
  }

  function move(row, column, rowStep, columnStep) {
    var r = rows.indexOf(row) + rowStep;
    if (r < 0 || r >= rows.length) return;
    var cells = cellsOf(rows[r]);
    var c = Math.max(0, Math.min(cells.length - 1, column + columnStep));
    if (cells[c]) {
      cells[c].focus();
      cells[c].select();
    }
  }

  rows.forEach(function (row) {
    var cells = cellsOf(row);
    row.querySelector('input[type=checkbox]')
        .addEventListener('change', function () { save(row); });
    cells.forEach(function (cell, column) {
      cell.addEventListener('keydown', function (event) {
        var key = event.key;
        var value = null;
        if (key.toLowerCase() === wrong) value = wrong;
        else if (key.toLowerCase() === blank) value = blank;
        else if (key === ' ' || key === 'Backspace' || key === 'Delete') value = '';
        if (value !== null) {
          event.preventDefault();
          if (cell.value !== value) {
            cell.value = value;
            save(row);
          }
          if (value !== '') move(row, column, 0, 1);
          return;
        }
        var steps = {ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [-1, 0],
                     ArrowDown: [1, 0], Enter: [1, 0]}[key];
        if (steps) {
          event.preventDefault();
          if (steps[0] === 0) move(row, column, 0, steps[1]);
          else move(row, column, steps[0], 0);
          return;
        }
        if (key.length === 1 && !event.ctrlKey && !event.metaKey) {
          event.preventDefault();  // no other mark than these
        }
      });
      cell.addEventListener('change', function () { save(row); });
    });
  });
})();
