export { HiddenPostsView } from './lists/HiddenPostsView';
