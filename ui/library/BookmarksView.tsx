export { BookmarksView } from './lists/BookmarksView';
